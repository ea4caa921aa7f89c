#include <gtest/gtest.h>

#include "host/process_setup.h"

#include <QApplication>

int main(int argc, char** argv) {
    mirulex::host::prepareProcess();
    const QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
