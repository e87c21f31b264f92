// sim_device: a simulated serial device on a pseudo-terminal. It prints the
// line to put in the PORTS section of the settings file (e.g.
// "COM2=/dev/pts/7"), then echoes what the terminal sends and/or sends a line
// of text at a fixed interval (or, with --waves, a header and then lines of
// two numbers for the plot), until interrupted.
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) {
  stopRequested = 1;
}

struct Options {
  std::string portName = "COM2";  // the port the terminal opens by default
  std::string text = "Hello from sim_device";
  long intervalMs = 1000;  // 0: send nothing on its own
  bool echo = true;
  bool show = false;
  bool waves = false;
  std::string link;  // a stable symlink to the slave, when given
};

void Usage(FILE* out) {
  std::fprintf(out,
               "Usage: sim_device [options]\n"
               "A simulated serial device on a pseudo-terminal. Prints NAME=/dev/pts/N for the\n"
               "PORTS section of vellix.ini, then serves the line until Ctrl+C.\n"
               "A pseudo-terminal has no CTS line: CTSCTRL=0 in SETTINGS lets sends go.\n\n"
               "  --name NAME       port name in the printed line (default COM2)\n"
               "  --text TEXT       line sent every interval, followed by a counter and CR LF\n"
               "  --interval MS     milliseconds between lines; 0 sends none (default 1000)\n"
               "  --waves           send \"sin cos\", then each interval a line of the two\n"
               "                    values at the next tenth of a radian, in place of --text\n"
               "  --no-echo         do not send back what the terminal writes\n"
               "  --show            copy what the terminal writes to standard output\n"
               "  --link PATH       create a symlink PATH to the slave (removed at exit)\n"
               "  --help            this text\n");
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string number;
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      std::exit(0);
    } else if (arg == "--name") {
      if (!value(&options->portName)) return false;
    } else if (arg == "--text") {
      if (!value(&options->text)) return false;
    } else if (arg == "--interval") {
      if (!value(&number)) return false;
      char* end = nullptr;
      errno = 0;
      options->intervalMs = std::strtol(number.c_str(), &end, 10);
      if (errno != 0 || end == number.c_str() || *end != '\0' || options->intervalMs < 0 ||
          options->intervalMs > 3600000) {
        return false;
      }
    } else if (arg == "--waves") {
      options->waves = true;
    } else if (arg == "--no-echo") {
      options->echo = false;
    } else if (arg == "--show") {
      options->show = true;
    } else if (arg == "--link") {
      if (!value(&options->link)) return false;
    } else {
      return false;
    }
  }
  return true;
}

long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Writes all of data to the non-blocking master, waiting up to a second for
// room; a terminal that stops reading loses the rest of this line only.
void WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  const long long deadline = NowMs() + 1000;
  while (done < size && !stopRequested) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return;
    const long long left = deadline - NowMs();
    if (left <= 0) return;
    pollfd out{fd, POLLOUT, 0};
    ::poll(&out, 1, static_cast<int>(left));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    Usage(stderr);
    return 2;
  }

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("sim_device: pseudo-terminal");
    return 1;
  }
  char slave[128] = {};
  if (::ptsname_r(master, slave, sizeof slave) != 0) {
    std::perror("sim_device: ptsname");
    return 1;
  }
  // Holding the slave open keeps the master from reporting a hang-up while no
  // terminal is connected, and lets the line be raw (no echo) from the start.
  const int keeper = ::open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (keeper < 0) {
    std::perror("sim_device: open slave");
    return 1;
  }
  termios raw{};
  if (::tcgetattr(keeper, &raw) == 0) {
    ::cfmakeraw(&raw);
    ::tcsetattr(keeper, TCSANOW, &raw);
  }

  if (!options.link.empty()) {
    ::unlink(options.link.c_str());
    if (::symlink(slave, options.link.c_str()) != 0) {
      std::perror("sim_device: symlink");
      return 1;
    }
  }

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);

  std::printf("%s=%s\n", options.portName.c_str(),
              options.link.empty() ? slave : options.link.c_str());
  std::fflush(stdout);

  long long nextLine = NowMs() + options.intervalMs;
  unsigned long counter = 0;
  char buffer[4096];
  while (!stopRequested) {
    int timeout = -1;
    if (options.intervalMs > 0) {
      const long long left = nextLine - NowMs();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd in{master, POLLIN, 0};
    const int ready = ::poll(&in, 1, timeout);
    if (ready < 0 && errno != EINTR) {
      std::perror("sim_device: poll");
      break;
    }
    if (ready > 0 && (in.revents & POLLIN) != 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        if (options.show) {
          std::fwrite(buffer, 1, static_cast<std::size_t>(n), stdout);
          std::fflush(stdout);
        }
        if (options.echo) WriteAll(master, buffer, static_cast<std::size_t>(n));
      }
    }
    if (options.intervalMs > 0 && NowMs() >= nextLine) {
      ++counter;
      std::string line = options.text + " " + std::to_string(counter) + "\r\n";
      if (options.waves) {
        char values[64];
        const double x = 0.1 * static_cast<double>(counter - 1);
        std::snprintf(values, sizeof values, "%.6f %.6f\r\n", std::sin(x), std::cos(x));
        line = (counter == 1 ? "sin cos\r\n" : "") + std::string(values);
      }
      WriteAll(master, line.data(), line.size());
      nextLine += options.intervalMs;
      if (nextLine < NowMs()) nextLine = NowMs() + options.intervalMs;
    }
  }

  if (!options.link.empty()) ::unlink(options.link.c_str());
  ::close(keeper);
  ::close(master);
  return 0;
}
