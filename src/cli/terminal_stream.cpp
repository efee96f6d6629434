#include "terminal_stream.h"

#include <iostream>

namespace zentrix::cli {

ControlFilterBuf::int_type ControlFilterBuf::overflow(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    const auto c = static_cast<unsigned char>(traits_type::to_char_type(ch));
    if (pendingC2_) {
        pendingC2_ = false;
        if (c >= 0x80 && c <= 0x9F)
            return ch; // a C1 control character: both bytes dropped
        if (traits_type::eq_int_type(target_->sputc(static_cast<char>(0xC2)), traits_type::eof()))
            return traits_type::eof();
    }
    if (c == 0xC2) {
        pendingC2_ = true;
        return ch;
    }
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
        return ch;
    return target_->sputc(static_cast<char>(c));
}

int ControlFilterBuf::sync()
{
    return target_->pubsync();
}

TerminalFilter::TerminalFilter()
    : out_(std::cout.rdbuf()), err_(std::cerr.rdbuf()), oldOut_(std::cout.rdbuf(&out_)), oldErr_(std::cerr.rdbuf(&err_))
{
}

TerminalFilter::~TerminalFilter()
{
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(oldOut_);
    std::cerr.rdbuf(oldErr_);
}

} // namespace zentrix::cli
