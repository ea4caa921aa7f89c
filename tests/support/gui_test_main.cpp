/*
 * Runs the GoogleTest cases inside a QApplication, which widgets need, with the browser module and
 * deferred parts paths set beforehand.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "app/deferred_parts.h"
#include "host/qt/browser_module.h"

int main(int argc, char** argv) {
    const QApplication app(argc, argv);
    mirulex::host::setBrowserModulePath(QStringLiteral(MIRULEX_BROWSER_MODULE));
    mirulex::setDeferredPartsPath(QStringLiteral(MIRULEX_DEFERRED_PARTS));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
