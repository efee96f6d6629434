#pragma once

// Whatever the command line prints passes through a filter that drops control characters (all
// but tab and line feed, DEL, and C1 written in UTF-8), so that a name stored with an escape
// sequence cannot drive the terminal that shows it.

#include <ostream>
#include <streambuf>

namespace zentrix::cli {

class ControlFilterBuf : public std::streambuf {
public:
    explicit ControlFilterBuf(std::streambuf* target) : target_(target) {}

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    std::streambuf* target_;
    bool pendingC2_ = false; // a 0xC2 whose next byte decides whether it starts a C1 character
};

// While it lives, std::cout and std::cerr print through a ControlFilterBuf.
class TerminalFilter {
public:
    TerminalFilter();
    ~TerminalFilter();
    TerminalFilter(const TerminalFilter&) = delete;
    TerminalFilter& operator=(const TerminalFilter&) = delete;

private:
    ControlFilterBuf out_;
    ControlFilterBuf err_;
    std::streambuf* oldOut_;
    std::streambuf* oldErr_;
};

} // namespace zentrix::cli
