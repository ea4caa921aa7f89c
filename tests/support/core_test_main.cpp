#include <gtest/gtest.h>

#include <QCoreApplication>

// Qt Network and timers need an application object, even in display-free tests.
int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
