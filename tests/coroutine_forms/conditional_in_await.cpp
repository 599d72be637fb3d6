// A conditional operator in the expression of a co_await evaluates both arms where they make
// objects.
#include "forms.h"

namespace {

int evaluated = 0;

forms::Later arm(int value)
{
    ++evaluated;
    return forms::Later{value};
}

forms::Task chosen(bool first)
{
    co_return co_await (first ? arm(1) : arm(2));
}

} // namespace

int main()
{
    {
        const forms::Task task = chosen(true);
        forms::runQueue();
    }
    std::printf("arms evaluated: %d\n", evaluated);
    return forms::report("a conditional operator in the expression of a co_await", evaluated != 1);
}
