#include "support/VirtualDisplay.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <map>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support
{
namespace
{
// True when the X server at the other end of the connection has gone (it ended): the connection
// reads its end. Xlib itself would end the program on the next request.
bool serverGone(Display* display)
{
    pollfd connection { XConnectionNumber(display), POLLIN, 0 };
    char byte = 0;
    return poll(&connection, 1, 0) == 1
           && ((connection.revents & (POLLHUP | POLLERR)) != 0
               || recv(connection.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0);
}

// One connection for each display the program has used (a test may move to a screen of its own by
// changing DISPLAY), each opened once and never closed: the X server forgets atoms when its last
// client leaves. A server that ended leaves its connection behind unused (closing it would end the
// program), and a new server may take its display's name.
Display* connection()
{
    static std::map<std::string, Display*> connections;
    const char* name = std::getenv("DISPLAY");
    auto& display = connections[name != nullptr ? name : ""];
    if (display != nullptr && serverGone(display))
        display = nullptr;
    if (display == nullptr)
    {
        display = XOpenDisplay(nullptr);
        if (display != nullptr)
        {
            for (const char* atom : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE",
                                      "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN" })
                XInternAtom(display, atom, False);
            XSync(display, False);
        }
    }
    return display;
}
} // namespace

bool ensureWindowManagerAtoms() { return connection() != nullptr; }

namespace
{
constexpr int serverStartLimitMs = 10000;

// Reads the display number the server writes once it accepts connections; -1 on failure.
int readDisplayNumber(int fd)
{
    std::string text;
    char c = 0;
    pollfd waiting { fd, POLLIN, 0 };
    while (poll(&waiting, 1, serverStartLimitMs) == 1 && read(fd, &c, 1) == 1 && c != '\n')
        text += c;
    return c == '\n' && !text.empty() ? std::atoi(text.c_str()) : -1;
}
} // namespace

PrivateScreen::PrivateScreen(int width, int height)
{
    int ready[2];
    if (pipe(ready) != 0)
        return;
    // Everything the child needs is made before fork: after it, the child only execs.
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* const argv[] = { "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                                 nullptr };
    server = fork();
    if (server == 0)
    {
        close(ready[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execvp("Xvfb", const_cast<char* const*>(argv));
        _exit(127);
    }
    close(ready[1]);
    const int number = server > 0 ? readDisplayNumber(ready[0]) : -1;
    close(ready[0]);
    if (number >= 0)
        name = ":" + std::to_string(number);
}

PrivateScreen::~PrivateScreen()
{
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

} // namespace testing_support
