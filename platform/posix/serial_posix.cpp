/*
 * Finds serial ports under sysfs, numbers them from 1, and drives them as raw termios devices.
 * DiscoverSerialDevices builds the ordered list that SerialPortMask and SerialDevicePath rebuild
 * on each call, so a number maps to whichever device holds that place at the time. Overrides set
 * per number take precedence and are shared under a mutex. OpenSerialPort resolves the number to a
 * path, opens it non-blocking and takes an exclusive lock. Line settings pass through
 * EncodeSerialLine and DecodeSerialLine, and WriteSerial waits with poll when the driver's queue
 * is full, while reads never wait.
 */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/posix/serial_posix.h"
#include "platform/serial.h"

namespace corvane::platform {
namespace {

// Pairs a baud rate with its termios speed constant. Only these rates can be set, and any speed
// outside them decodes as 0.
struct BaudCode {
    int baud;
    speed_t code;
};
constexpr BaudCode kBauds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},
                               {9600, B9600},     {19200, B19200},   {38400, B38400},
                               {57600, B57600},   {115200, B115200}, {230400, B230400},
                               {460800, B460800}, {921600, B921600}};

std::mutex overridesMutex;
// The map is a function-local static, so it is built on first use; every access must hold
// overridesMutex.
std::map<int, std::string>& Overrides() {
    static std::map<int, std::string> overrides;
    return overrides;
}

// Reads at most 63 bytes of a small sysfs attribute, and returns empty when the file cannot be
// opened or read.
std::string ReadSmallFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[64];
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string{};
}

// A ttyS device is listed only when a UART was found behind it: the kernel
// creates ttyS0 to ttyS3 placeholders whose port type is 0 (unknown).
bool HasSerialHardware(const std::string& classFolder, const std::string& name) {
    const std::string base = classFolder + "/" + name;
    struct stat st {};
    if (stat((base + "/device").c_str(), &st) != 0) return false;
    const std::string type = ReadSmallFile(base + "/type");
    return !type.empty() && std::atoi(type.c_str()) != 0;
}

int Fd(SerialHandle h) { return static_cast<int>(h); }

constexpr char kTtyClassFolder[] = "/sys/class/tty";

}  // namespace

std::vector<std::string> DiscoverSerialDevices(const std::string& ttyClassFolder) {
    // Groups are listed in this order, each sorted by its number. With ttyS1, ttyUSB1, ttyACM0 and
    // ttyUSB0 present, port 1 is /dev/ttyUSB0, 2 is ttyUSB1, 3 is ttyACM0 and 4 is ttyS1.
    static const char* const kGroups[] = {"ttyUSB", "ttyACM", "ttyS"};
    std::vector<std::pair<int, std::string>> found[3];
    if (DIR* dir = opendir(ttyClassFolder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            for (int g = 0; g < 3; ++g) {
                const std::size_t prefix = std::strlen(kGroups[g]);
                // The name must carry at least one character after the prefix, and all of them
                // must be digits, so ttyUSB and ttyUSB0.1 are skipped.
                if (name.size() <= prefix || name.compare(0, prefix, kGroups[g]) != 0) continue;
                const std::string digits = name.substr(prefix);
                if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
                if (g == 2 && !HasSerialHardware(ttyClassFolder, name)) continue;
                found[g].emplace_back(std::atoi(digits.c_str()), name);
            }
        }
        closedir(dir);
    }
    std::vector<std::string> devices;
    for (auto& group : found) {
        // Pairs sort by number first, so ttyUSB10 follows ttyUSB9 rather than ttyUSB1.
        std::sort(group.begin(), group.end());
        for (auto& [number, name] : group) devices.push_back("/dev/" + name);
    }
    return devices;
}

// Fills t only when both the baud rate and the data bits are supported. On false, t is left
// untouched, so WriteSerialLine then changes nothing.
bool EncodeSerialLine(const SerialLine& line, termios* t) {
    const BaudCode* baud = std::find_if(std::begin(kBauds), std::end(kBauds),
                                        [&](const BaudCode& b) { return b.baud == line.baud; });
    if (baud == std::end(kBauds)) return false;
    tcflag_t size;
    switch (line.dataBits) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return false;
    }
    // cfmakeraw turns off line editing, echo and character translation so bytes pass unchanged.
    // Size, parity and stop bits are then cleared and set from line.
    cfmakeraw(t);
    t->c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    // CLOCAL ignores the modem control lines, and CREAD enables the receiver.
    t->c_cflag |= size | CLOCAL | CREAD;
    if (line.parity == SerialParity::Even) t->c_cflag |= PARENB;
    if (line.parity == SerialParity::Odd) t->c_cflag |= PARENB | PARODD;
    if (line.stopBits == SerialStopBits::Two) t->c_cflag |= CSTOPB;
    cfsetispeed(t, baud->code);
    cfsetospeed(t, baud->code);
    return true;
}

SerialLine DecodeSerialLine(const termios& t) {
    SerialLine line;
    const speed_t speed = cfgetospeed(&t);
    line.baud = 0;
    for (const BaudCode& b : kBauds)
        if (b.code == speed) line.baud = b.baud;
    switch (t.c_cflag & CSIZE) {
        case CS5:
            line.dataBits = 5;
            break;
        case CS6:
            line.dataBits = 6;
            break;
        case CS7:
            line.dataBits = 7;
            break;
        // CS8 is the only size left under the CSIZE mask, so the default stands for it.
        default:
            line.dataBits = 8;
            break;
    }
    line.parity = !(t.c_cflag & PARENB)  ? SerialParity::None
                  : (t.c_cflag & PARODD) ? SerialParity::Odd
                                         : SerialParity::Even;
    line.stopBits = (t.c_cflag & CSTOPB) ? SerialStopBits::Two : SerialStopBits::One;
    return line;
}

// Bit n set means port number n can be opened. The i-th discovered device sets bit i+1, and each
// override sets its own number's bit, so two devices plus an override for 5 give 0x26. The & 31
// keeps each shift within the 32-bit mask.
std::uint32_t SerialPortMask() {
    std::uint32_t mask = 0;
    const std::vector<std::string> devices = DiscoverSerialDevices(kTtyClassFolder);
    for (std::size_t i = 0; i < devices.size() && i < kMaxSerialPortNumber; ++i)
        mask |= 1u << ((i + 1) & 31);
    std::lock_guard lock(overridesMutex);
    for (const auto& [number, path] : Overrides()) mask |= 1u << (number & 31);
    return mask;
}

std::string SerialDevicePath(int number) {
    // An override for the number wins over discovery. Otherwise the number is a 1-based index into
    // the freshly discovered list, and a number beyond the list gives an empty path.
    if (number < 1 || number > kMaxSerialPortNumber) return {};
    {
        std::lock_guard lock(overridesMutex);
        auto it = Overrides().find(number);
        if (it != Overrides().end()) return it->second;
    }
    const std::vector<std::string> devices = DiscoverSerialDevices(kTtyClassFolder);
    const std::size_t index = static_cast<std::size_t>(number - 1);
    return index < devices.size() ? devices[index] : std::string{};
}

void SetSerialDeviceOverride(int number, const std::string& path) {
    std::lock_guard lock(overridesMutex);
    // An empty path removes the number's override instead of storing it.
    if (path.empty())
        Overrides().erase(number);
    else
        Overrides()[number] = path;
}

void ClearSerialDeviceOverrides() {
    std::lock_guard lock(overridesMutex);
    Overrides().clear();
}

SerialHandle OpenSerialPort(int number, int /*outputQueueBytes: the tty driver sizes its own*/) {
    const std::string path = SerialDevicePath(number);
    if (path.empty()) return kInvalidSerial;
    // Non-blocking so that the open does not wait for modem lines; writes
    // wait through poll instead, reads never wait. Read too: a rover on the
    // port sends its position.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kInvalidSerial;
    // Not shared: refuse a port another program holds, and keep others out.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return kInvalidSerial;
    }
    ioctl(fd, TIOCEXCL);
    return SerialHandle{fd};
}

void PurgeSerial(SerialHandle h) {
    if (h != kInvalidSerial) tcflush(Fd(h), TCIOFLUSH);
}

bool ReadSerialLine(SerialHandle h, SerialLine* line) {
    termios t{};
    if (h == kInvalidSerial || tcgetattr(Fd(h), &t) != 0) return false;
    *line = DecodeSerialLine(t);
    return true;
}

bool WriteSerialLine(SerialHandle h, const SerialLine& line) {
    termios t{};
    if (h == kInvalidSerial || tcgetattr(Fd(h), &t) != 0) return false;
    if (!EncodeSerialLine(line, &t)) return false;
    return tcsetattr(Fd(h), TCSANOW, &t) == 0;
}

// stallMs bounds each wait for room, not the whole write, so the call gives up only when the
// driver takes nothing for that long. A length of zero or less sends nothing and returns true.
bool WriteSerial(SerialHandle h, const void* data, int length, int stallMs) {
    if (h == kInvalidSerial) return false;
    const char* p = static_cast<const char*>(data);
    std::size_t left = length > 0 ? static_cast<std::size_t>(length) : 0;
    while (left > 0) {
        const ssize_t n = write(Fd(h), p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // Reached when the write would block or returned 0. A timeout, a poll failure, or an error
        // or hang-up on the port ends the write with false.
        pollfd w{Fd(h), POLLOUT, 0};
        int r;
        do {
            r = poll(&w, 1, stallMs);
        } while (r < 0 && errno == EINTR);
        if (r <= 0 || (w.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    }
    return true;
}

void CloseSerial(SerialHandle h) {
    if (h != kInvalidSerial) close(Fd(h));
}

// Ports are opened for reading as well, so input is always available here.
bool SerialInputSupported() { return true; }

bool WaitSerialReadable(SerialHandle h, int timeoutMs) {
    if (h == kInvalidSerial) return false;
    pollfd r{Fd(h), POLLIN, 0};
    const int n = poll(&r, 1, timeoutMs);
    // A hang-up or error also counts as readable, so the following ReadSerialNoWait reports it as
    // -1.
    return n > 0 && r.revents != 0;
}

int ReadSerialNoWait(SerialHandle h, void* data, int length) {
    if (h == kInvalidSerial || length <= 0) return -1;
    ssize_t n;
    do {
        n = read(Fd(h), data, static_cast<std::size_t>(length));
    } while (n < 0 && errno == EINTR);
    if (n > 0) return static_cast<int>(n);
    // Returns 0 when nothing is waiting, which callers can tell apart from the -1 of a failure.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;  // failed, or hung up (a tty reads 0 then)
}

}  // namespace corvane::platform
