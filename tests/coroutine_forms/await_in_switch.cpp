// A co_await in the condition of a switch whose cases co_return goes on at a broken address: the
// program crashes. It runs in a child process, which the program watches.
#include <sys/wait.h>
#include <unistd.h>

#include "forms.h"

namespace {

forms::Task switched()
{
    switch (co_await forms::Later{2}) {
    case 2:
        co_return 1;
    default:
        co_return 0;
    }
}

} // namespace

int main()
{
    const pid_t child = fork();
    if (child == 0) {
        const forms::Task task = switched();
        forms::runQueue();
        _exit(task.result() == 1 ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const bool crashed = WIFSIGNALED(status);
    std::printf("the switch %s\n", crashed ? "crashed" : "went on");
    return forms::report("a co_await in the condition of a switch", crashed || WEXITSTATUS(status) != 0);
}
