#include <gtest/gtest.h>

#include <QApplication>

#include "host/qt/browser_module.h"

int main(int argc, char** argv) {
    const QApplication app(argc, argv);
    mirulex::host::setBrowserModulePath(QStringLiteral(MIRULEX_BROWSER_MODULE));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
