#include <QCoreApplication>

#include <gtest/gtest.h>

// Service tests drive QCoro tasks, which need an event loop on this thread.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
