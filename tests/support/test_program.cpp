#include "support/test_program.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kelvara::test {

namespace {

// The tests of this program by the names of their files ("tst_formatting"); filled before main.
std::map<std::string, TestMain> &registeredTests()
{
    static std::map<std::string, TestMain> tests;
    return tests;
}

std::string testName(const std::string &path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

TestRegistration::TestRegistration(const char *sourceFile, TestMain main)
{
    registeredTests().emplace(testName(sourceFile), main);
}

} // namespace kelvara::test

// Runs the test the program was started as (a link named after it), else the one named by the first
// argument, with the arguments after it.
int main(int argc, char *argv[])
{
    const auto &tests = kelvara::test::registeredTests();
    const auto asStarted = tests.find(kelvara::test::testName(argv[0]));
    if (asStarted != tests.end())
        return asStarted->second(argc, argv);
    if (argc > 1) {
        const auto named = tests.find(argv[1]);
        if (named != tests.end()) {
            std::vector<char *> arguments(argv, argv + argc);
            arguments.erase(arguments.begin() + 1);
            arguments.push_back(nullptr);
            return named->second(argc - 1, arguments.data());
        }
    }
    std::fprintf(stderr, "Usage: %s <test> [QtTest options]; the tests of this program:\n", argv[0]);
    for (const auto &[name, main] : tests)
        std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}
