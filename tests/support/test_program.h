#pragma once

// The test files of a folder are built into one program (tests/CMakeLists.txt), each file still a
// test of its own: its QTEST_MAIN (or QTEST_GUILESS_MAIN, QTEST_APPLESS_MAIN) registers the file's
// main under the file's name instead of defining main(), and the program's main runs the one its
// name names. The build links each test's name (build/tests/tst_<name>) to its program, so a test
// runs as before: `build/tests/tst_formatting -v2`; `build/tests/<program> tst_formatting -v2` too.
// Included before the test files, after <QtTest>, whose macros all expand QTEST_MAIN_WRAPPER.

#include <QtTest>

namespace kelvara::test {

using TestMain = int (*)(int argc, char *argv[]);

// Registers `main` as the test of the file `sourceFile` (its __FILE__).
struct TestRegistration
{
    TestRegistration(const char *sourceFile, TestMain main);
};

} // namespace kelvara::test

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                          \
    static int kelvaraTestMain_##TestObject(int argc, char *argv[])                                 \
    {                                                                                                \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                      \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                           \
        __VA_ARGS__                                                                                  \
        TestObject tc;                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                   \
        return QTest::qExec(&tc, argc, argv);                                                        \
    }                                                                                                \
    static const ::kelvara::test::TestRegistration kelvaraTestRegistration_##TestObject(__FILE__,    \
                                                                                        &kelvaraTestMain_##TestObject);
