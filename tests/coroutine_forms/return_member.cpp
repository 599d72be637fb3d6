// `co_return x;` of something that is not the task's own local (here a member, with and without
// a prefix) moves from it: QCoro 0.8's return_value takes a forwarding reference and moves from
// it.
#include <cstdio>
#include <string>

#include <qcoro/qcorotask.h>

namespace {

struct Owner
{
    std::string m_text = "kept";
    std::string text = "kept";

    QCoro::Task<std::string> prefixed() { co_return m_text; }
    QCoro::Task<std::string> plain() { co_return text; }
};

} // namespace

int main()
{
    Owner owner;
    owner.prefixed();
    owner.plain();
    std::printf("after the tasks: m_text \"%s\", text \"%s\"\n", owner.m_text.c_str(), owner.text.c_str());
    const bool failing = owner.m_text != "kept" && owner.text != "kept";
    std::printf(failing ? "co_return of a member: still built wrong here\n"
                        : "co_return of a member: no longer built wrong here: take it out of app/async_task.h and "
                          "tests/source_rules.cmake\n");
    return failing ? 0 : 1;
}
