// UTF-8 output shown in a console: a stream buffer that hands whole UTF-8
// characters to WriteConsoleW as UTF-16, installed for each standard stream
// that is a console. A stream redirected to a file or a pipe keeps the C
// runtime's buffer and gets the UTF-8 bytes.
#include "tools/fa2/host/host.h"

#include <windows.h>

#include <iostream>
#include <streambuf>

namespace {

// The length of the longest prefix of text[0, length) that ends with a whole
// UTF-8 character; the rest is the start of one that has not arrived yet.
size_t WholeCharacters(const char* text, size_t length) {
    size_t start = length;
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        const auto byte = static_cast<unsigned char>(text[length - back]);
        if ((byte & 0xC0) == 0x80) {
            continue; // a continuation byte
        }
        start = length - back;
        const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return back < needed ? start : length;
    }
    return length;
}

class ConsoleBuffer : public std::streambuf {
  public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {
        setp(bytes_, bytes_ + sizeof bytes_);
    }

  protected:
    int_type overflow(int_type c) override {
        if (!Flush()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return Flush() ? 0 : -1; }

  private:
    // Writes the whole characters held and keeps the start of a character
    // that is cut at the end of the buffer for the next write.
    bool Flush() {
        const size_t held = static_cast<size_t>(pptr() - pbase());
        const size_t whole = WholeCharacters(pbase(), held);
        bool written = true;
        if (whole > 0) {
            const int units = MultiByteToWideChar(CP_UTF8, 0, pbase(), static_cast<int>(whole),
                                                  wide_, static_cast<int>(sizeof bytes_));
            for (int done = 0; done < units;) {
                DWORD count = 0;
                if (!WriteConsoleW(console_, wide_ + done, static_cast<DWORD>(units - done), &count,
                                   nullptr) ||
                    count == 0) {
                    written = false;
                    break;
                }
                done += static_cast<int>(count);
            }
        }
        const size_t rest = held - whole;
        std::char_traits<char>::move(bytes_, bytes_ + whole, rest);
        setp(bytes_, bytes_ + sizeof bytes_);
        pbump(static_cast<int>(rest));
        return written;
    }

    HANDLE console_;
    char bytes_[1024];
    // UTF-8 never needs more UTF-16 units than bytes.
    wchar_t wide_[sizeof bytes_];
};

// Puts the stream on the console when the handle is one. The buffer lives
// as long as the process: the streams are flushed after every static object
// has gone.
void ShowOnConsole(std::ostream& stream, DWORD standardHandle) {
    const HANDLE handle = GetStdHandle(standardHandle);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        return;
    }
    stream.flush();
    stream.rdbuf(new ConsoleBuffer(handle));
}

} // namespace

void UseUtf8Output() {
    ShowOnConsole(std::cout, STD_OUTPUT_HANDLE);
    ShowOnConsole(std::cerr, STD_ERROR_HANDLE);
    ShowOnConsole(std::clog, STD_ERROR_HANDLE);
}
