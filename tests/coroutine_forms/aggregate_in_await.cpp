// A temporary made by braced (aggregate) initialisation in the expression of a co_await, a
// lambda's closure among them, is destroyed twice.
#include "forms.h"

namespace {

int made = 0;
int destroyed = 0;

struct Counted
{
    Counted() { ++made; }
    Counted(const Counted &) { ++made; }
    ~Counted() { ++destroyed; }
};

struct Holder
{
    Counted counted;
};

forms::Later wait(Holder) { return forms::Later{1}; }
forms::Later call(auto function) { return forms::Later{function()}; }

forms::Task braced()
{
    co_return co_await wait(Holder{});
}

forms::Task lambda()
{
    const Counted counted;
    co_return co_await call([counted] { return 1; });
}

} // namespace

int main()
{
    {
        const forms::Task first = braced();
        const forms::Task second = lambda();
        forms::runQueue();
    }
    std::printf("made %d, destroyed %d\n", made, destroyed);
    return forms::report("an aggregate or a lambda in the expression of a co_await", destroyed != made);
}
