#include <gtest/gtest.h>

#include <QApplication>

#include "host/process_setup.h"

int main(int argc, char** argv) {
    mirulex::host::prepareProcess();
    const QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
