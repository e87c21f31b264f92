// GoogleTest entry for the suites on a real X server. The test process itself
// needs no display: the program under test is the one that talks to X.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
