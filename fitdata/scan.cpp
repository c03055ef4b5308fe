// SPDX-License-Identifier: GPL-3.0-or-later
// The fit listing scan: line splitting, marker tests, column scanning and table storage.
#include "scan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "fitinfo.h"
#include "number_lex.h"

namespace {

constexpr std::string_view header_marker = "LINES REQUESTED=";
constexpr std::string_view old_header_marker = "LINES REQUESTED =";
constexpr std::string_view table_marker =
    "EXP.FREQ.  -  CALC.FREQ. -   DIFF.  - EXP.ERR.- EST.ERR.-AVG. CALC.FREQ. -  DIFF. - WT.";
constexpr std::string_view exclusion_marker = "***** NEXT LINE NOT USED IN FIT";
constexpr std::string_view rms_marker = "MICROWAVE RMS =";
constexpr std::string_view skipped_marker = "Bad Line(";

constexpr std::size_t piece_max = 259; // characters of one line as read, its end of line included

// Real listings have their header on the second line; a file without one in this many lines is not
// read to its end (a huge file or an endless one would take that long).
constexpr int header_search_lines = 5000;

// A table row takes at least this many bytes of the file: a digit, the colon and an end of line.
constexpr std::size_t min_row_bytes = 3;

constexpr std::size_t unknown = static_cast<std::size_t>(-1);

constexpr const char* out_of_memory = "not enough memory to read it";

#if !defined(NDEBUG) || defined(FITLENS_SCAN_CHECK)
#define FITLENS_SCAN_CHECKS 1
#endif

#ifdef FITLENS_SCAN_CHECKS
// In checking builds (tests under the sanitizers, the fuzzer) every fast path is checked against the
// plain reading it stands for.
void check_agrees(bool same, const char* what) {
    if (!same) {
        std::fprintf(stderr, "scan: %s differs from the plain reading\n", what);
        std::abort();
    }
}
#endif

// One line as read: its characters without the end of line, and its measured length (the
// characters plus one for an end of line, which a CRLF counts as one).
struct Line {
    std::string_view text;
    std::size_t len = 0;
    bool star = false; // text holds a '*' (every exclusion marker does)
};

// Bytes after the end of the data in a LineSource's buffer that may be read (never used): the number
// scans read whole words and mask off what lies beyond the line.
constexpr std::size_t tail_pad = 32;

// Bytes taken from the input at a time. The fuzzer takes small chunks, so that their boundaries fall
// inside its inputs.
#ifdef FITLENS_SCAN_CHUNK
constexpr std::size_t portion = FITLENS_SCAN_CHUNK;
#else
constexpr std::size_t portion = std::size_t(1) << 18;
#endif
static_assert(portion > 2 * (piece_max + 1), "a chunk holds more than the longest piece and its CRLF");

// Bytes of a mapped file made ready at a time: read ahead in one call and given back behind the scan, so
// that the file's pages in memory stay about this many.
#ifdef FITLENS_SCAN_CHUNK
constexpr std::size_t window = portion;
#else
constexpr std::size_t window = std::size_t(4) << 20;
#endif

// The end of a mapped file is read from a buffer, which has room to read past it: this many bytes from
// the end of the mapping and less.
constexpr std::size_t map_tail = piece_max + 1 + tail_pad;
static_assert(piece_max + 1 + map_tail <= portion, "the buffer holds the end of a mapping");

constexpr const char* cut_while_read = "the file was cut short while it was read";

// A mapped file cut short under the scan gives SIGBUS where its pages are gone. While a thread reads
// a mapping, a fault there puts a page of zeros in place (so that the read goes on harmlessly) and
// marks the source; other faults go to the handler that was there before.
struct MapGuard {
    const char* lo = nullptr;
    const char* hi = nullptr;
    std::uintptr_t page = 4096;
    volatile std::sig_atomic_t hit = 0;
};

[[gnu::tls_model("initial-exec")]] thread_local MapGuard* active_guard = nullptr;
std::mutex guard_mutex;
int guard_users = 0;
struct sigaction before_guard {};

void on_sigbus(int sig, siginfo_t* info, void* context) {
    MapGuard* g = active_guard;
    const char* a = static_cast<const char*>(info->si_addr);
    if (g && a >= g->lo && a < g->hi) {
        // Zeros from there to the end of the mapping: its pages are gone or about to be.
        char* at = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(a) & ~(g->page - 1));
        if (mmap(at, static_cast<std::size_t>(g->hi - at), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0) != MAP_FAILED) {
            g->hit = 1;
            return;
        }
    }
    if ((before_guard.sa_flags & SA_SIGINFO) && before_guard.sa_sigaction) {
        before_guard.sa_sigaction(sig, info, context);
    } else if (before_guard.sa_handler != SIG_DFL && before_guard.sa_handler != SIG_IGN) {
        before_guard.sa_handler(sig);
    } else {
        // The fault happens again on return, now with the default action.
        signal(SIGBUS, SIG_DFL);
    }
}

void guard_on() {
    std::lock_guard<std::mutex> lock(guard_mutex);
    if (guard_users++ > 0) return;
    struct sigaction sa {};
    sa.sa_sigaction = on_sigbus;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, &before_guard);
}

void guard_off() {
    std::lock_guard<std::mutex> lock(guard_mutex);
    if (--guard_users == 0) sigaction(SIGBUS, &before_guard, nullptr);
}

// Splits a file or a string into lines of at most piece_max characters. A regular file is mapped and
// read in place, window by window; its last bytes, the rest of a file that grew, a stream and a string
// are taken in large chunks into a buffer of its own. Views stay valid until the next call of next();
// tail_pad bytes after the end of every view may be read.
struct LineSource {
    std::FILE* file = nullptr;
    std::string_view text;     // the part of a string source not yet taken into buf
    std::size_t cap = portion; // bytes of buf that hold data, tail_pad more follow
    std::vector<char> buf;
    const char* data = nullptr;
    std::size_t size = 0, pos = 0;
    std::size_t unread = 0; // bytes of the file not yet taken into buf, or `unknown`
    bool eof = false;
    int error = 0;
    bool shrank = false;   // a mapped file was cut short while it was read
    bool cut = false;      // the input ended inside a line (which next() did not return)
    std::size_t ended = 0; // lines returned whole, each with its line end
    // The mapping: data is its start (the file's offset 0), the file's first map_len bytes.
    char* map = nullptr;
    std::size_t map_len = 0, released = 0, page = 4096;
    MapGuard guard;

    explicit LineSource(std::string_view t) : text(t) {
        cap = std::min(cap, t.size());
        buf.resize(cap + tail_pad);
        data = buf.data();
        unread = t.size();
    }
    explicit LineSource(std::FILE* f) : file(f), buf(cap + tail_pad), data(buf.data()), unread(unknown) {
        struct stat st {};
        int fd = fileno(f);
        long at = std::ftell(f);
        if (fd >= 0 && at >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            unread = static_cast<std::size_t>(std::max<off_t>(0, st.st_size - at));
            if (unread >= 2 * map_tail) map_file(fd, static_cast<std::size_t>(at) + unread, at);
        }
    }
    ~LineSource() { unmap(); }
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    void map_file(int fd, std::size_t len, long at) {
        void* m = mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m == MAP_FAILED) return; // read as a stream
        map = static_cast<char*>(m);
        map_len = len;
        page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        guard.page = page;
        guard.lo = map;
        guard.hi = map + ((len + page - 1) & ~(page - 1));
        guard_on();
        active_guard = &guard;
        data = map;
        pos = size = static_cast<std::size_t>(at);
        released = pos & ~(page - 1);
        unread = len - size;
    }

    void unmap() {
        if (!map) return;
        active_guard = nullptr;
        guard_off();
        munmap(map, map_len);
        map = nullptr;
    }

    // Why the input could not be read to its end.
    bool failed() const { return error != 0 || shrank || guard.hit; }
    std::string failure() const {
        return shrank || guard.hit ? std::string(cut_while_read)
                                   : std::string("read error: ") + std::strerror(error);
    }

    // Bytes still to come, or `unknown` for a stream of unknown size.
    std::size_t remaining() const { return unread == unknown ? unknown : unread + (size - pos); }

    // The file's offset after the bytes taken (only for a file).
    long taken_offset() const { return map ? static_cast<long>(size) : std::ftell(file); }

    void refill() {
        if (map) {
            advance_map();
            if (map) return;
        }
        std::size_t keep = size - pos;
        std::memmove(buf.data(), data + pos, keep);
        data = buf.data();
        pos = 0;
        size = keep;
        while (!eof && size < cap) {
            std::size_t got = 0;
            if (file) {
                got = std::fread(buf.data() + size, 1, cap - size, file);
                if (got == 0 && std::ferror(file)) error = errno != 0 ? errno : EIO;
            } else {
                got = std::min(text.size(), cap - size);
                std::memcpy(buf.data() + size, text.data(), got);
                text.remove_prefix(got);
            }
            size += got;
            if (unread != unknown) unread -= std::min(unread, got);
            if (got == 0) eof = true;
        }
    }

    // The next window of the mapping, or at its end the move to the buffer (which then reads on from
    // the file, grown or not).
    void advance_map() {
        if (guard.hit) return stop_shrunk();
        const int fd = fileno(file);
        struct stat st {};
        if (fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < map_len) return stop_shrunk();
        // A window holds the longest piece and its CR from where the scan stands, or the end goes to the
        // buffer.
        const std::size_t last = map_len - map_tail;
        if (pos + piece_max + 1 < last) {
            // The pages already read are given back, but the one of the current line.
            const std::size_t behind = (pos & ~(page - 1)) - std::min(pos & ~(page - 1), page);
            if (behind > released) {
                madvise(map + released, behind - released, MADV_DONTNEED);
                released = behind;
            }
            const std::size_t to = std::min(last, size + window);
            const std::size_t from_page = size & ~(page - 1), to_page = (to + page - 1) & ~(page - 1);
#ifdef MADV_POPULATE_READ
            // Cheaper than a fault per page; a file cut short says so here rather than by a fault.
            if (madvise(map + from_page, to_page - from_page, MADV_POPULATE_READ) != 0 && errno == EFAULT)
                return stop_shrunk();
#endif
            if (scan_window_hook) scan_window_hook();
            size = to;
            unread = map_len - size;
            return;
        }
        // The end: the rest into the buffer, which has room to read past it.
        std::size_t keep = map_len - pos;
        std::memcpy(buf.data(), map + pos, keep);
        if (guard.hit) return stop_shrunk();
        unmap();
        data = buf.data();
        pos = 0;
        size = keep;
        unread = static_cast<std::size_t>(st.st_size) - map_len;
        if (std::fseek(file, static_cast<long>(map_len), SEEK_SET) != 0) {
            error = errno != 0 ? errno : EIO;
            eof = true;
        }
    }

    void stop_shrunk() {
        shrank = eof = true;
        pos = size;
        unread = 0;
    }

    bool next(Line& out) {
        // Enough characters for the longest piece plus the CR of a CRLF, unless the input ends first.
        if (!eof && size - pos <= piece_max + 1) refill();
        std::size_t avail = size - pos;
        if (avail == 0) return false;
        const char* p = data + pos;
        std::size_t lim = std::min(avail, piece_max + 1);
        std::size_t j = find_end(p, lim, out.star);
#ifdef FITLENS_SCAN_CHECKS
        {
            const void* nlp = std::memchr(p, '\n', lim);
            std::size_t plain = nlp ? static_cast<std::size_t>(static_cast<const char*>(nlp) - p) : lim;
            check_agrees(j == plain && out.star == (std::memchr(p, '*', plain) != nullptr), "a line's end");
        }
#endif
        if (j < lim) {
            std::size_t textlen = (j > 0 && p[j - 1] == '\r') ? j - 1 : j;
            if (textlen + 1 <= piece_max) {
                out.text = std::string_view(p, textlen);
                out.len = textlen + 1;
                pos += j + 1;
                ++ended;
                return true;
            }
        }
        std::size_t take = std::min(avail, piece_max);
        if (take == avail && (eof || unread == 0)) {
            // The input ends inside this line: it was cut or is still being written, and any number
            // in it may be cut short, so it is no line.
            cut = true;
            pos += take;
            return false;
        }
        out.text = std::string_view(p, take);
        out.len = take;
        out.star = std::memchr(p, '*', take) != nullptr;
        pos += take;
        return true;
    }

    // The place of the first '\n' in the `lim` bytes from p (lim when there is none), and whether a '*'
    // stands before it. Rows are looked at for both, and one pass over them costs half of two.
    [[gnu::always_inline]] static std::size_t find_end(const char* p, std::size_t lim, bool& star) {
#ifdef __SSE2__
        const __m128i nl = _mm_set1_epi8('\n'), st = _mm_set1_epi8('*');
        auto at = [p, nl, st](std::size_t k, unsigned& stars) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 16));
            stars = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, st))) |
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, st))) << 16;
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, nl))) |
                   static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, nl))) << 16;
        };
        unsigned stars = 0, s = 0, n = 0;
        std::size_t k = 0;
        for (; k + 32 <= lim; k += 32) {
            n = at(k, s);
            if (n != 0) break;
            stars |= s;
        }
        if (n == 0) {
            if (k == lim) {
                star = stars != 0;
                return lim;
            }
            // The last part, up to 31 bytes: reads at most 31 bytes past lim, where tail_pad bytes
            // follow the data.
            unsigned keep = (1u << (lim - k)) - 1;
            n = at(k, s) & keep;
            s &= keep;
            if (n == 0) {
                star = (stars | s) != 0;
                return lim;
            }
        }
        unsigned first = static_cast<unsigned>(std::countr_zero(n));
        star = (stars | (s & ((1u << first) - 1))) != 0;
        return k + first;
#else
        const void* nlp = std::memchr(p, '\n', lim);
        std::size_t j = nlp ? static_cast<std::size_t>(static_cast<const char*>(nlp) - p) : lim;
        star = std::memchr(p, '*', j) != nullptr;
        return j;
#endif
    }
};

bool is_space(char c) {
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5; // \t \n \v \f \r
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool contains(std::string_view text, std::string_view marker) {
    return text.find(marker) != text.npos;
}

// "%d": skips white space, reads an optionally signed decimal integer; false when none stands there.
// Values beyond the int range clamp to it.
bool scan_int(std::string_view s, std::size_t at, int& out) {
    while (at < s.size() && is_space(s[at])) ++at;
    return read_integer(s, at, out) != std::string_view::npos;
}

// Eight bytes of the line buffer from p, the first one lowest.
inline std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

constexpr std::uint64_t bytes(unsigned char b) {
    return 0x0101010101010101ULL * b;
}

// High bit set in each byte of w that is not a decimal digit. Exact for every byte: nothing carries
// from one byte into the next.
inline std::uint64_t nondigits(std::uint64_t w) {
    std::uint64_t t = w ^ bytes('0');
    return (((t & bytes(0x7F)) + bytes(0x76)) | t) & bytes(0x80);
}

// High bit set in each byte of w that is a blank, exact in the same way.
inline std::uint64_t blanks(std::uint64_t w) {
    std::uint64_t t = w ^ bytes(' ');
    return ~(((t & bytes(0x7F)) + bytes(0x7F)) | t) & bytes(0x80);
}

// How a number stood in a row before at one place of a table, relative to where its scan starts (the
// column, or the end of the number before): its unsigned part (ni digits, a point, nf digits) begins
// `first` characters after the start (at or before the start: the column lies inside the number) and is
// followed by a blank or the end of the line. The rows of a table are printed with fixed formats, so
// the next row's number mostly has one of the shapes seen before; checking that it has is much cheaper
// than finding it character by character.
struct Shape {
    long first = -(1L << 40);               // so far before any line that no shape fits
    std::size_t n = std::string_view::npos; // ni + 1 + nf; npos: no shape
    unsigned ni = 0, nf = 0;
    bool may_sign = false;    // a sign may stand before the number
    bool packed = false;      // all ni + nf digits decode as one word
    std::uint64_t blanks = 0; // the bytes before the number that must be blanks
    // The integer digits (up to 8) in the word from where they start, and the fraction's (up to 8) in
    // the word after the point: high bits at the digits.
    std::uint64_t int_digits = 0, frac_digits = 0;
    unsigned int_shift = 0, frac_shift = 0; // moving those digits to the top of a word
    // Packed: the integer digits, moved to the top with the fraction's, and where their '0's lie.
    unsigned packed_shift = 0;
    std::uint64_t packed_int = 0, packed_zeros = 0, packed_digits = 0;
    std::uint64_t scale = 1; // 10^nf
    double divisor = 1;      // 10^nf
};

// The most digits a shape holds: below 10^15 every digit string is an exact double, so one division
// by the exact 10^nf rounds as the general reading does.
constexpr unsigned shape_max_digits = 15;

// The value of the decimal digits that `shift` moved to the top of w (w - bytes('0') << shift), the
// first most significant.
inline std::uint64_t digits_value(std::uint64_t v) {
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return v & 0xFFFFFFFFULL;
}

// The number read_at_column(s, a, floor) (`column`) or read_number(s, a) gives, read as having shape
// `sh`: true with the value and the place after the number when the text has that shape, else false
// with nothing written. Reads up to 8 bytes past the end of s and 8 before the number, which the
// LineSource's buffer holds. One branch decides, so that a sign that comes and goes costs nothing.
[[gnu::always_inline]] inline bool scan_shaped(std::string_view s, std::size_t a, std::size_t floor,
                                               bool column, const Shape& sh, double& out, std::size_t& end) {
    const long d = static_cast<long>(a) + sh.first;
    // 1 <= d and d + n <= the line's length.
    if (((d - 1) | (static_cast<long>(s.size()) - static_cast<long>(sh.n) - d)) < 0) return false;
    const char* const p = s.data() + d;
    bool ok, neg = false;
    if (sh.first > 0) {
        // Blanks from the start up to the number, the last of them possibly its sign (with a blank
        // still before it, or at the end of the number before); a scan from the start skips the blanks
        // and takes the sign.
        std::uint64_t x = load8(p - 8) ^ bytes(' ');
        unsigned last = static_cast<unsigned>(x >> 56);
        neg = last == ('-' ^ ' ');
        // '+' ^ ' ' and '-' ^ ' ' are 0x0B and 0x0D.
        ok = ((x & sh.blanks) == 0) & ((last == 0) | (sh.may_sign & (((last - 0x0Bu) & ~2u) == 0)));
    } else {
        // The column lies inside the number: the token that covers it starts after a blank, where the
        // number does, and no floor lies past that start; or the number starts at the floor, whatever
        // touches it from before.
        const std::size_t low = std::min(floor, a);
        ok = column &
             (((p[-1] == ' ') & (low <= static_cast<std::size_t>(d))) | (low == static_cast<std::size_t>(d)));
    }
    const std::uint64_t w0 = load8(p), wf = load8(p + sh.ni + 1);
    ok &= p[sh.ni] == '.';
    ok &= (static_cast<std::size_t>(d) + sh.n == s.size()) | (p[sh.n] == ' ');
    std::uint64_t m;
    if (sh.packed) {
        // Both parts' digits side by side at the top of one word, '0' taken off only where they are (a
        // borrow from the zeros below them would reach them).
        const std::uint64_t digits = ((w0 << sh.packed_shift) & sh.packed_int) | (wf << sh.frac_shift);
        ok &= (nondigits(digits) & sh.packed_digits) == 0;
        if (!ok) return false;
        m = digits_value(digits - sh.packed_zeros);
    } else {
        ok &= ((nondigits(w0) & sh.int_digits) | (nondigits(wf) & sh.frac_digits)) == 0;
        if (!ok) return false;
        // Below the digits no byte borrows; the bytes after them, which may, are shifted out, and zeros
        // come in as leading zeros.
        std::uint64_t ip = digits_value((w0 - bytes('0')) << sh.int_shift);
        std::uint64_t fp = digits_value((wf - bytes('0')) << sh.frac_shift);
        m = ip * sh.scale + fp;
    }
    double v = static_cast<double>(static_cast<std::int64_t>(m)) / sh.divisor;
    out = neg ? -v : v;
    end = static_cast<std::size_t>(d) + sh.n;
    return true;
}

// The bytes below the n-th of a word (all of them from 8 on).
constexpr std::uint64_t low_bytes(unsigned n) {
    return n >= 8 ? ~0ULL : (1ULL << (8 * n)) - 1;
}

// The shape of a number whose unsigned part starts `first` characters after the scan's start and holds
// ni and nf digits around its point, or no shape when scan_shaped cannot take it.
Shape learn_shape(long first, unsigned ni, unsigned nf, bool column) {
    static constexpr double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    Shape sh;
    if (ni == 0 || ni > 8 || nf == 0 || nf > 8 || ni + nf > shape_max_digits || first > 8) return sh;
    const std::size_t n = ni + 1 + nf;
    if (first <= 0 && (!column || n <= static_cast<std::size_t>(-first))) return sh;
    sh.first = first;
    sh.n = n;
    sh.ni = ni;
    sh.nf = nf;
    sh.may_sign = first >= 1;
    // A sign at the column itself starts the token that covers it only with a blank before it.
    if (first > 1 || (first == 1 && column))
        sh.blanks = low_bytes(7) & ~low_bytes(8 - static_cast<unsigned>(std::max(first, 2L)));
    sh.int_digits = bytes(0x80) & low_bytes(ni);
    sh.frac_digits = bytes(0x80) & low_bytes(nf);
    sh.int_shift = 8 * (8 - ni);
    sh.frac_shift = 8 * (8 - nf);
    const unsigned digits = ni + nf;
    sh.packed = digits <= 8;
    if (sh.packed) {
        sh.packed_shift = 8 * (8 - digits);
        const std::uint64_t top = ~low_bytes(8 - digits);
        sh.packed_int = top & low_bytes(8 - nf);
        sh.packed_zeros = bytes('0') & top;
        sh.packed_digits = bytes(0x80) & top;
    }
    sh.divisor = pow10[nf];
    for (unsigned k = 0; k < nf; ++k) sh.scale *= 10;
    return sh;
}

// The number read_at_column(s, a, floor) (`column`) or read_number(s, a) gives, found without a shape
// in the 16 bytes from where the scan starts: blanks, a sign, 1 to 8 digits, a point and 1 to 8 digits
// (15 at most), then a blank or the end of the line. True with the value and the place after the
// number, else false with nothing written; `first`, `ni` and `nf` get the number's shape. Reads from 16
// bytes before `a` to 16 past the end of s.
[[gnu::always_inline]] inline bool scan_plain(std::string_view s, std::size_t a, std::size_t floor,
                                              bool column, double& out, std::size_t& end, long& first,
                                              unsigned& ni, unsigned& nf) {
#ifdef __SSE2__
    static constexpr double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    static constexpr std::uint64_t scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    const std::size_t len = s.size();
    if (a >= len) return false;
    const __m128i blank = _mm_set1_epi8(' ');
    // Inside a token at the column, the token that covers it starts after the last blank before it, or
    // at the floor. Worked out whether or not, without a branch: columns fall inside numbers or not
    // from row to row.
    const bool inside = column & (s[a] != ' ');
    const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + a - 15));
    const unsigned b = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(back, blank)));
    const std::size_t token = a - 15 + static_cast<std::size_t>(31 - std::countl_zero(b | 1)) + 1;
    const std::size_t inside_from = std::max(token, std::min(floor, a));
    const std::size_t from = a ^ ((a ^ inside_from) & (std::size_t(0) - inside));
    const bool skip = !inside; // blanks before the number are skipped
    const bool found_token = !inside | (b != 0);
    const char* const p = s.data() + from;
    auto masks = [p](std::size_t at, std::uint64_t& bl, std::uint64_t& dg, std::uint64_t& pt,
                     std::uint64_t& mi, std::uint64_t& pl) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        // Digits: w - '0' below 10, unsigned (a byte's subtraction wraps within it).
        const __m128i t = _mm_sub_epi8(w, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t);
        bl |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_set1_epi8(' ')))) << at;
        dg |= static_cast<std::uint64_t>(_mm_movemask_epi8(digit)) << at;
        pt |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_set1_epi8('.')))) << at;
        mi |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_set1_epi8('-')))) << at;
        pl |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_set1_epi8('+')))) << at;
    };
    std::uint64_t bl = 0, dg = 0, pt = 0, mi = 0, pl = 0;
    masks(0, bl, dg, pt, mi, pl);
    const std::size_t rest = len - from; // the line's bytes from `from`
    const std::uint64_t in_line = rest >= 16 ? 0xFFFFULL : (1ULL << rest) - 1;
    bl &= in_line;
    dg &= in_line;
    const unsigned start = static_cast<unsigned>(std::countr_zero(~bl | (1ULL << 16)));
    const unsigned sign = static_cast<unsigned>(((mi | pl) >> start) & 1);
    const bool neg = (mi >> start) & 1;
    const unsigned u = start + sign; // where the digits start
    ni = static_cast<unsigned>(std::countr_zero(~(dg >> u)));
    const unsigned point = u + ni;
    nf = static_cast<unsigned>(std::countr_zero(~(dg >> (point + 1))));
    const unsigned after = point + 1 + nf;
    // After the number a blank, or the end of the line.
    const bool ends = after == rest || ((bl >> after) & 1);
    if (!(found_token & (skip | (start == 0)) & ((pt >> point) & 1) & ends & (ni - 1 < 8) & (nf - 1 < 8) &
          (ni + nf <= shape_max_digits)))
        return false;
    // The integer digits fill the top of the word before the point, whatever stands below them made '0's.
    const char* const q = p + point;
    const std::uint64_t keep = ~low_bytes(8 - ni);
    const std::uint64_t wi = (load8(q - 8) & keep) | (bytes('0') & ~keep);
    const std::uint64_t ip = digits_value(wi - bytes('0'));
    const std::uint64_t fp = digits_value((load8(q + 1) - bytes('0')) << (8 * (8 - nf)));
    const double v = static_cast<double>(static_cast<std::int64_t>(ip * scale[nf] + fp)) / pow10[nf];
    out = neg ? -v : v;
    end = from + after;
    first = static_cast<long>(from + u) - static_cast<long>(a);
    return true;
#else
    (void)s, (void)a, (void)floor, (void)column, (void)out, (void)end, (void)first, (void)ni, (void)nf;
    return false;
#endif
}

// The column of the first ':' when the text before it is blanks and then one line number, else -1.
long row_colon_general(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t digits = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == digits || i >= s.size() || s[i] != ':') return -1;
    return static_cast<long>(i);
}

// Whether the word w (a line's first 8 bytes) is blanks and then a line number in c places, the colon
// after it.
template <unsigned c> inline bool colon_at(std::uint64_t w) {
    constexpr std::uint64_t field = bytes(0x80) & ((std::uint64_t(1) << (8 * c)) - 1);
    constexpr std::uint64_t last = std::uint64_t(0x80) << (8 * (c - 1));
    const std::uint64_t nd = nondigits(w) & field;
    const std::uint64_t blank = blanks(w) & field;
    // Digits or blanks, a digit last, no blank after a digit, then the colon.
    return ((nd & ~blank) == 0) & ((nd & last) == 0) & ((~nd & (blank >> 8) & field) == 0) &
           (((w >> (8 * c)) & 0xFF) == ':');
}

[[gnu::always_inline]] inline long row_colon(std::string_view s) {
    // The usual row starts with its line number in five places ("   12:"), from line 100000 on in six and
    // from line 1000000 on in seven: checked in one word.
    if (s.size() > 6) {
        const std::uint64_t w = load8(s.data());
        const long c = colon_at<5>(w) ? 5 : colon_at<6>(w) ? 6 : s.size() > 7 && colon_at<7>(w) ? 7 : -1;
        if (c > 0) {
#ifdef FITLENS_SCAN_CHECKS
            check_agrees(row_colon_general(s) == c, "a row's colon");
#endif
            return c;
        }
    }
    return row_colon_general(s);
}

// The rows from the source's place on (lines that start as a row does, exclusion markers between them
// skipped) up to the first other line, counting at most `most`; `unknown` when the input cannot be
// looked at ahead. Reads on without moving the source: a file by pread from where it stands.
std::size_t rows_ahead(const LineSource& src, std::size_t most) {
    std::size_t rows = 0;
    std::string line; // the first characters of the line being looked at
    bool done = rows >= most;
    auto feed = [&](const char* p, std::size_t n) {
        while (!done && n > 0) {
            if (line.empty() && n > piece_max + 1 + tail_pad) {
                // A line that ends within its first piece is looked at in place, in one pass as the scan
                // does (its reads stay within the n bytes), and only a line with a '*' for the exclusion
                // marker.
                bool star = false;
                const std::size_t k = LineSource::find_end(p, piece_max + 1, star);
                if (k <= piece_max) {
                    const std::string_view l(p, k);
                    if (!star || !contains(l, exclusion_marker)) {
                        if (row_colon(l) < 0)
                            done = true;
                        else if (++rows >= most)
                            done = true;
                    }
                    p += k + 1;
                    n -= k + 1;
                    continue;
                }
            }
            const void* nl = std::memchr(p, '\n', n);
            const std::size_t k = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : n;
            line.append(p, std::min(k, piece_max - std::min(piece_max, line.size())));
            if (!nl) return;
            if (!contains(line, exclusion_marker)) {
                if (row_colon_general(line) < 0)
                    done = true;
                else if (++rows >= most)
                    done = true;
            }
            line.clear();
            p += k + 1;
            n -= k + 1;
        }
    };
    feed(src.data + src.pos, src.size - src.pos);
    if (src.file) {
        const int fd = fileno(src.file);
        long at = src.taken_offset();
        if (fd < 0 || at < 0) return unknown;
        if (src.map) {
            // The mapping is looked at in place, which costs less than copying it out: a window at a time,
            // each given back once looked at but for the pages the source holds.
            const std::size_t page = src.page, held = (src.size + page - 1) & ~(page - 1);
            std::size_t a = src.size;
            for (; !done && a < src.map_len;) {
                const std::size_t b = std::min(src.map_len, a + window);
                const std::size_t pa = a & ~(page - 1), pb = (b + page - 1) & ~(page - 1);
#ifdef MADV_POPULATE_READ
                // A file cut short: the scan that follows says so.
                if (madvise(src.map + pa, pb - pa, MADV_POPULATE_READ) != 0 && errno == EFAULT) break;
#endif
                feed(src.map + a, b - a);
                const std::size_t ra = std::max(pa, held), rb = b & ~(page - 1);
                if (rb > ra) madvise(src.map + ra, rb - ra, MADV_DONTNEED);
                a = b;
            }
            at = static_cast<long>(a);
        }
        std::vector<char> chunk(done ? 0 : 1 << 20);
        for (off_t off = at; !done;) {
            const ssize_t got = pread(fd, chunk.data(), chunk.size(), off);
            if (got <= 0) break;
            feed(chunk.data(), static_cast<std::size_t>(got));
            off += got;
        }
    } else {
        feed(src.text.data(), src.text.size());
    }
    return rows;
}

// Brings v's capacity down to its size when the room left over is more than a small part of it, so
// that a table keeps about the memory its rows need without a copy for a few rows too many.
template <class T> void trim(std::vector<T>& v) {
    if (v.capacity() - v.size() > v.size() / 32) v.shrink_to_fit();
}

// The table being read. Its arrays are the stored table's own, reserved at the start for the rows the
// table will most likely hold: as many as the table before, or for the first table the header's count
// bounded by what the rest of the input can hold. A table that outgrows its room doubles it (again
// within those bounds); one that ends short of it gives the room back at its end.
struct TableBuilder {
    LineSource* src = nullptr;
    std::size_t nqn2 = 0;   // quantum-number runs, 2*dqn
    std::size_t limit = 0;  // the header's line count: no table has more rows
    std::size_t stride = 0; // rows of room in each run of t.QN and in each column
    std::size_t rows = 0;   // rows stored
    std::size_t sized = 0;  // rows the columns hold (written or zero), at most stride
    std::size_t expect = 0; // rows of the last table that had any, 0 before it
    // Long rows of the table before: the room the next table's blends start with.
    std::size_t expect_blends = 0;
    FitTable t;

    // Rows that the part of the input not yet read can still hold, or `unknown`.
    std::size_t room() const {
        std::size_t left = src->remaining();
        return left == unknown ? unknown : left / min_row_bytes + 1;
    }

    // Page faults take a good part of the time of filling a large table: large pages cut their number,
    // and when the room will be filled (`filled`: a table of the size of the one before) the pages are
    // provided in one call. Only advice: nothing depends on it being taken.
    template <class T> static void prepare(std::vector<T>& v, bool filled) {
        constexpr std::uintptr_t page = 4096, huge = std::uintptr_t(1) << 21;
        std::uintptr_t b = reinterpret_cast<std::uintptr_t>(v.data()), e = b + v.capacity() * sizeof(T);
        std::uintptr_t hb = (b + huge - 1) & ~(huge - 1), he = e & ~(huge - 1);
        std::uintptr_t pb = (b + page - 1) & ~(page - 1), pe = e & ~(page - 1);
#ifdef MADV_HUGEPAGE
        if (he > hb) madvise(reinterpret_cast<void*>(hb), he - hb, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
        if (filled && pe > pb + 16 * page) madvise(reinterpret_cast<void*>(pb), pe - pb, MADV_POPULATE_WRITE);
#endif
        (void)filled, (void)hb, (void)he, (void)pb, (void)pe;
    }

    // Room in the columns for `room` rows. Rows are written by index: the columns are sized a step ahead
    // of them, so that the zeros they get are still in the cache when the rows overwrite them.
    template <class T> static void reserve_column(std::vector<T>& v, std::size_t room, bool filled) {
        if (v.capacity() >= room) return;
        std::vector<T> w;
        w.reserve(room);
        prepare(w, filled);
        w.assign(v.begin(), v.end());
        v = std::move(w);
    }
    void reserve_columns(std::size_t room, bool filled) {
        for (auto* v : {&t.mfs, &t.cfs, &t.res, &t.unc, &t.est_err}) reserve_column(*v, room, filled);
        for (auto* v : {&t.longrow, &t.excluded}) reserve_column(*v, room, filled);
        reserve_column(t.line, room, filled);
    }
    void size_columns(std::size_t n) {
        for (auto* v : {&t.mfs, &t.cfs, &t.res, &t.unc, &t.est_err}) v->resize(n);
        for (auto* v : {&t.longrow, &t.excluded}) v->resize(n);
        t.line.resize(n);
        sized = n;
    }
    [[gnu::noinline]] void size_step() {
        constexpr std::size_t step = 2048;
        size_columns(std::min(stride, sized + step));
    }

    void start() {
        t = FitTable{};
        std::size_t r = room();
        std::size_t guess = expect > 0 ? expect : r == unknown ? 0 : limit;
        stride = std::min({guess, limit, r});
        // The room's quantum numbers are zero-filled at once: where that is much for the first table, the
        // rows the input holds size it, not the most its bytes could hold ("1:" rows of 3 bytes each).
        constexpr std::size_t much = std::size_t(32) << 20;
        rows = sized = 0;
        if (expect == 0 && nqn2 * sizeof(int) * stride > much)
            stride = std::min(stride, rows_ahead(*src, stride));
        bool filled = expect > 0 && stride == expect;
        t.QN.reserve(nqn2 * stride);
        prepare(t.QN, filled);
        t.QN.resize(nqn2 * stride);
        reserve_columns(stride, filled);
        t.blends.reserve(std::min(expect_blends, stride));
    }

    void relayout(std::size_t new_stride) {
        std::vector<int> q;
        q.reserve(nqn2 * new_stride);
        prepare(q, false);
        q.resize(nqn2 * new_stride);
        for (std::size_t k = 0; k < nqn2; ++k)
            std::copy_n(t.QN.begin() + static_cast<std::ptrdiff_t>(k * stride), rows,
                        q.begin() + static_cast<std::ptrdiff_t>(k * new_stride));
        t.QN = std::move(q);
        stride = new_stride;
        reserve_columns(new_stride, false);
    }

    // Room for the next row; returns the index of that row.
    std::size_t next_row() {
        std::size_t i = rows;
        if (i == stride) {
            std::size_t r = room();
            std::size_t bound = std::min(limit, r == unknown ? unknown : i + r);
            relayout(std::max(i + 1, std::min(std::max<std::size_t>(64, 2 * stride), bound)));
        }
        if (i == sized) size_step();
        rows = i + 1;
        return i;
    }

    FitTable finish() {
        if (stride != rows) {
            // The runs move to their final places front to back, each onto room already read.
            for (std::size_t k = 1; k < nqn2; ++k)
                std::copy_n(t.QN.begin() + static_cast<std::ptrdiff_t>(k * stride), rows,
                            t.QN.begin() + static_cast<std::ptrdiff_t>(k * rows));
            t.QN.resize(nqn2 * rows);
        }
        size_columns(rows);
        trim(t.QN);
        for (auto* v : {&t.mfs, &t.cfs, &t.res, &t.unc}) trim(*v);
        trim(t.longrow);
        trim(t.excluded);
        trim(t.est_err);
        trim(t.line);
        trim(t.blends);
        t.rows = static_cast<int>(rows);
        t.nlong = static_cast<int>(t.blends.size()); // one blend per long row
        t.nshort = t.rows - t.nlong;
        if (rows > 0) {
            expect = rows;
            expect_blends = t.blends.size();
        }
        stride = 0;
        return std::move(t);
    }
};

// One 3-character quantum-number field, "%d" on those characters alone.
int scan_qn_general(std::string_view s, std::size_t at) {
    std::size_t end = std::min(s.size(), at + 3);
    std::size_t i = at;
    while (i < end && is_space(s[i])) ++i;
    bool neg = false;
    if (i < end && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int v = 0;
    for (; i < end && is_digit(s[i]); ++i) v = v * 10 + (s[i] - '0');
    return neg ? -v : v;
}

// The usual right-aligned fields ("  7", " 17", "117").
inline int scan_qn(std::string_view s, std::size_t at) {
    if (at + 3 <= s.size()) {
        char a = s[at], b = s[at + 1], c = s[at + 2];
        if (is_digit(c)) {
            if (a == ' ' && b == ' ') return c - '0';
            if (a == ' ' && is_digit(b)) return (b - '0') * 10 + (c - '0');
            if (is_digit(a) && is_digit(b)) return (a - '0') * 100 + (b - '0') * 10 + (c - '0');
        }
    }
    return scan_qn_general(s, at);
}

// Two neighbouring fields of the usual kind from p at once, without a branch on their digits (which
// vary from row to row); false when either is of another kind.
[[gnu::always_inline]] inline bool scan_qn_pair(const char* p, int& first, int& second) {
    constexpr std::uint64_t six = 0x0000808080808080ULL; // the high bits of the two fields' bytes
    const std::uint64_t w = load8(p);
    const std::uint64_t nd = nondigits(w) & six;
    const std::uint64_t blank = blanks(w) & six;
    // Every byte a digit or a blank, each field's last a digit, and no digit before a blank in a field.
    const bool ok = ((nd & ~blank) == 0) & ((nd & 0x0000800000800000ULL) == 0) &
                    ((~nd & (blank >> 8) & 0x0000000080000080ULL) == 0);
    const std::uint64_t dv = (w ^ bytes('0')) & bytes(0x0F); // digits' values, blanks 0
    const std::uint64_t tens = dv * 10 + (dv >> 8);          // two digits' value at each field's start
    first = static_cast<int>((tens & 0xFF) * 10 + ((dv >> 16) & 0xFF));
    second = static_cast<int>(((tens >> 24) & 0xFF) * 10 + ((dv >> 40) & 0xFF));
    return ok;
}

// The places of a row where numbers are read, each with the shapes its numbers had in the rows before.
enum Site { MFS, CFS, RES, AVG_CFS, AVG_RES, UNC, EST, OWN_CFS, OWN_RES, WT, SITES };

struct RowShapes {
    Shape at[SITES];
    // The shape each site had before: a column of one data set mostly takes two (frequencies below and
    // above 100 GHz), from row to row.
    Shape before[SITES];
    // The most digits after the point each site's numbers had, noted where a shape is learned: a
    // number read by a known shape has as many as the one it was learned from.
    unsigned char decimals[SITES] = {};

    void note(Site k, std::string_view s, std::size_t end) {
        if (end == std::string_view::npos || end > s.size()) return;
        std::size_t i = end;
        while (i > 0 && is_digit(s[i - 1])) --i;
        if (i > 0 && s[i - 1] == '.' && end - i > decimals[k])
            decimals[k] = static_cast<unsigned char>(end - i);
    }
    // Into the table's figure columns (FitTable::decimals).
    void put_decimals(FitTable& t) const {
        const Site sites[][2] = {{MFS, MFS}, {CFS, AVG_CFS}, {RES, AVG_RES},
                                 {UNC, UNC}, {EST, EST},     {WT, WT}};
        for (int k = 0; k < FitTable::figure_columns; ++k)
            t.decimals[k] = std::max(decimals[sites[k][0]], decimals[sites[k][1]]);
    }

    // How each site reads: by its shape while the shape mostly fits; without one where the numbers
    // change shape from row to row (merged data sets), until one shape holds again for a while.
    struct Way {
        bool plain = false;
        unsigned hits = 0;      // shaped: rows read by the shape since it last failed
        unsigned strikes = 0;   // shaped: failures soon after the one before
        unsigned repeats = 0;   // numbers in a row found without a shape with the shape of the last
        std::uint64_t last = 0; // that shape, packed
        std::size_t after = 0;  // next: where the last scan started, the next one's likely start
    } way[SITES];

    static constexpr unsigned soon = 8;       // a failure within this many rows of the one before is a strike
    static constexpr unsigned struck_out = 3; // strikes that give the shape up
    static constexpr unsigned holds = 16;     // numbers of one shape that bring it back

    // Notes a number found without a shape at site k. Without a branch on the shape, which changes from
    // row to row where this runs most.
    [[gnu::always_inline]] void found(Site k, bool column, long first, unsigned ni, unsigned nf) {
        Way& w = way[k];
        const std::uint64_t key = static_cast<std::uint64_t>(first) << 16 | ni << 8 | nf;
        w.repeats = (w.repeats + 1) & (0u - (key == w.last));
        w.last = key;
        decimals[k] = std::max(decimals[k], static_cast<unsigned char>(nf));
        // Shaped, a shape is learned when it repeats; plain, when it holds.
        if (w.repeats >= (w.plain ? holds : 1)) [[unlikely]]
            learn(k, column, first, ni, nf);
    }

    [[gnu::noinline]] void learn(Site k, bool column, long first, unsigned ni, unsigned nf) {
        before[k] = at[k];
        at[k] = learn_shape(first, ni, nf, column);
        Way& w = way[k];
        if (w.plain) w.hits = w.strikes = 0;
        w.plain = false;
        w.repeats = 0;
    }

    // The number at site k when its shape did not fit: found without one (and its shape learned when the
    // number before was found so too with the same shape), or when it has none the general way. Out of
    // line: the common row does not come here.
    [[gnu::noinline]] std::size_t miss(Site k, std::string_view s, std::size_t a, std::size_t floor,
                                       bool column, double& out) {
        Way& w = way[k];
        std::size_t end = 0;
        if (scan_shaped(s, a, floor, column, before[k], out, end)) {
            std::swap(at[k], before[k]);
            return end;
        }
        w.strikes = w.hits < soon ? w.strikes + 1 : 0;
        w.hits = 0;
        if (w.strikes >= struck_out) {
            w.plain = true;
            w.repeats = 0;
        }
        return plain(k, s, a, floor, column, out);
    }

    // Site k in plain mode.
    [[gnu::always_inline]] std::size_t plain(Site k, std::string_view s, std::size_t a, std::size_t floor,
                                             bool column, double& out) {
        std::size_t end = 0;
        long first = 0;
        unsigned ni = 0, nf = 0;
        if (scan_plain(s, a, floor, column, out, end, first, ni, nf)) {
            found(k, column, first, ni, nf);
            return end;
        }
        end = column ? read_at_column(s, a, out, floor) : read_number(s, a, out);
        note(k, s, end);
        return end;
    }

    // read_at_column at `col` for site k.
    [[gnu::always_inline]] std::size_t column(Site k, std::string_view s, std::size_t col, std::size_t floor,
                                              double& out) {
        std::size_t end = 0;
        if (way[k].plain)
            end = plain(k, s, col, floor, true, out);
        else if (scan_shaped(s, col, floor, true, at[k], out, end))
            ++way[k].hits;
        else
            end = miss(k, s, col, floor, true, out);
#ifdef FITLENS_SCAN_CHECKS
        double general = 0;
        std::size_t general_end = read_at_column(s, col, general, floor);
        check_same(end, out, general_end, general);
#endif
        return end;
    }

    // read_number from `after` (the end of the number before, or npos: nothing is read) for site k.
    [[gnu::always_inline]] std::size_t next(Site k, std::string_view s, std::size_t after, double& out) {
        if (after == std::string_view::npos) return after;
        std::size_t end = 0;
        if (way[k].plain) {
            // The scan starts where the row before had it start, which its fixed-width fields mostly
            // repeat: found without waiting for the number before, checked after.
            std::size_t a = way[k].after;
            if (a != after) way[k].after = a = after;
            asm("" : "+r"(a)); // a, not after, is what the scan is to wait for
            end = plain(k, s, a, 0, false, out);
        } else if (scan_shaped(s, after, 0, false, at[k], out, end)) {
            ++way[k].hits;
        } else {
            end = miss(k, s, after, 0, false, out);
        }
#ifdef FITLENS_SCAN_CHECKS
        double general = 0;
        std::size_t general_end = read_number(s, after, general);
        check_same(end, out, general_end, general);
#endif
        return end;
    }

#ifdef FITLENS_SCAN_CHECKS
    static void check_same(std::size_t end, double value, std::size_t general_end, double general) {
        // Where no number stands, neither reading writes a value.
        check_agrees(end == general_end &&
                         (end == std::string_view::npos ||
                          std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(general)),
                     "a number read by its shape");
    }
#endif
};

void store_row(const Line& ln, long colon, int dqn, bool excluded, TableBuilder& tb, RowShapes& shapes) {
    std::string_view s = ln.text;
    std::size_t c = static_cast<std::size_t>(colon);
    std::size_t i = tb.next_row();
    {
        int* const q = tb.t.QN.data(); // null with no quantum numbers, and then not used
        const std::size_t stride = tb.stride, n = tb.nqn2, from = c + 2;
        // Fields wholly inside the line are taken two at a time; the pair's read may go past its end.
        const std::size_t whole = s.size() > from ? std::min(n, (s.size() - from) / 3) : 0;
        std::size_t k = 0;
        for (; k + 1 < whole; k += 2) {
            int a, b;
            if (!scan_qn_pair(s.data() + from + 3 * k, a, b)) {
                a = scan_qn_general(s, from + 3 * k);
                b = scan_qn_general(s, from + 3 * k + 3);
            }
#ifdef FITLENS_SCAN_CHECKS
            check_agrees(a == scan_qn_general(s, from + 3 * k) && b == scan_qn_general(s, from + 3 * k + 3),
                         "a quantum number");
#endif
            q[k * stride + i] = a;
            q[(k + 1) * stride + i] = b;
        }
        for (; k < n; ++k) q[k * stride + i] = scan_qn(s, from + 3 * k);
    }
    // A blend's width row is printed with twelve blank fields whatever the count per state, so with
    // more than six its numbers stand where six would put them, and it has no quantum numbers.
    bool width_row = false;
    if (dqn > 6 && s.size() >= c + 2 + 36) {
        width_row = true;
        for (std::size_t k = c + 2; k < c + 2 + 36 && width_row; ++k) width_row = s[k] == ' ';
        if (width_row)
            for (std::size_t k = 0; k < tb.nqn2; ++k) tb.t.QN[k * tb.stride + i] = 0;
    }
    // Everything after the colon moves right with a wider line number and with more than six
    // quantum numbers per state.
    long shift = (colon - 5) + (width_row ? 0 : 6L * std::max(0, dqn - 6));
    auto col = [shift](long base) { return static_cast<std::size_t>(base + shift); };
    std::size_t floor = col(43);
    double mfs = 0, cfs = 0, res = 0, unc = 0;
    shapes.column(MFS, s, col(45), floor, mfs);
    bool is_long = ln.len >= col(105);
    std::size_t cfs_end = is_long
                              ? shapes.next(AVG_RES, s, shapes.column(AVG_CFS, s, col(105), floor, cfs), res)
                              : shapes.next(RES, s, shapes.column(CFS, s, col(59), floor, cfs), res);
    std::size_t unc_end = shapes.column(UNC, s, col(83), floor, unc);
    FitTable& t = tb.t;
    // The columns' places first: a byte stored may alias anything, and would have them loaded again.
    double *const mfs_at = t.mfs.data() + i, *const cfs_at = t.cfs.data() + i,
                  *const res_at = t.res.data() + i, *const unc_at = t.unc.data() + i,
                  *const est_at = t.est_err.data() + i;
    unsigned char *const long_at = t.longrow.data() + i, *const excluded_at = t.excluded.data() + i;
    int* const line_at = t.line.data() + i;
    *mfs_at = mfs;
    *cfs_at = cfs;
    *res_at = res;
    *unc_at = unc;
    *long_at = is_long ? 1 : 0;
    // The fit's estimated error follows the uncertainty; a blend's own calculated frequency and
    // residual stand where a short row has them, and its weight follows the averaged residual.
    double est = 0;
    shapes.next(EST, s, unc_end, est);
    *excluded_at = excluded ? 1 : 0;
    *est_at = est;
    int number = 0;
    if (colon >= 5 && colon <= 7) {
        // Blanks (or tabs), then digits, as row_colon found them: every byte that is not a digit counts 0.
        const std::uint64_t w = load8(s.data());
        const std::uint64_t dv = (w ^ bytes('0')) & bytes(0x0F) & ~((nondigits(w) >> 7) * 0xFF);
        number = static_cast<int>((dv & 0xFF) * 10000 + ((dv >> 8) & 0xFF) * 1000 +
                                  ((dv >> 16) & 0xFF) * 100 + ((dv >> 24) & 0xFF) * 10 + ((dv >> 32) & 0xFF));
        if (colon >= 6) number = number * 10 + static_cast<int>((dv >> 40) & 0xFF);
        if (colon == 7) number = number * 10 + static_cast<int>((dv >> 48) & 0xFF);
#ifdef FITLENS_SCAN_CHECKS
        int plain = 0;
        scan_int(s, 0, plain);
        check_agrees(number == plain, "a line number");
#endif
    } else {
        scan_int(s, 0, number);
    }
    *line_at = number;
    if (is_long) {
        // Filled in place: a copy would load the figures back as one wide read just after they were
        // stored one by one, which the processor cannot forward and waits for.
        BlendRow& b = tb.t.blends.emplace_back();
        b.row = static_cast<int>(i);
        shapes.next(OWN_RES, s, shapes.column(OWN_CFS, s, col(59), floor, b.own_calc), b.own_diff);
        shapes.next(WT, s, cfs_end, b.wt);
    }
}

// Whether the row just stored (the last of t) continues the rejected blend whose first row is
// `first`: a long row with the same measured frequency and the same averaged calculated frequency and
// residual, or the blend's width row, which ends it (short, blank quantum numbers, frequency 0). The
// fitting program prints its rejection once, before the first row of the observation.
bool continues_rejected_blend(const FitTable& t, std::size_t i, std::size_t first, std::string_view text,
                              long colon) {
    if (t.longrow[i]) return t.mfs[i] == t.mfs[first] && t.cfs[i] == t.cfs[first] && t.res[i] == t.res[first];
    // The width row's quantum numbers are printed as twelve blank fields whatever their count.
    const std::size_t from = static_cast<std::size_t>(colon) + 1, to = std::min(text.size(), from + 37);
    for (std::size_t k = from; k < to; ++k)
        if (text[k] != ' ') return false;
    return t.mfs[i] == 0;
}

// "Bad Line( 11):   5  7 ..." into a skipped record; false for a line of another kind.
bool read_skipped(std::string_view text, std::vector<SkippedLine>& out) {
    if (text.substr(0, skipped_marker.size()) != skipped_marker) return false;
    const std::size_t close = text.find("):", skipped_marker.size());
    int number = 0;
    if (close == text.npos || !scan_int(text.substr(0, close), skipped_marker.size(), number)) return false;
    std::string_view rest = text.substr(close + 2);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && is_space(rest.back())) rest.remove_suffix(1);
    out.push_back(SkippedLine{number, std::string(rest)});
    return true;
}

// A complete listing ends with the title line written again, with the time of the end of the run: the
// same text, and in the time and date at its end (asctime's 24 characters) a letter or digit may stand
// for another.
bool repeats_title(std::string_view title, std::string_view s) {
    if (s.size() != title.size() || title.empty()) return false;
    constexpr std::size_t time_width = 24;
    const std::size_t time_from = title.size() > time_width ? title.size() - time_width : 0;
    auto alnum = [](char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == title[i]) continue;
        if (i >= time_from ? !(alnum(s[i]) && alnum(title[i])) : !(is_digit(s[i]) && is_digit(title[i])))
            return false;
    }
    return true;
}

ScanResult refuse(std::string reason) {
    return ScanResult{false, std::move(reason)};
}

ScanResult scan(LineSource& src, int dqn, FitStore& store) {
    if (dqn < 0 || dqn > SCAN_MAX_DQN)
        return refuse("the number of quantum numbers per state (" + std::to_string(dqn) + ") is outside 0.." +
                      std::to_string(SCAN_MAX_DQN));
    Line ln;
    bool old_layout = false;
    std::string title; // the listing's first line, when the header is not it
    const std::string old_hint = "its header says \"LINES REQUESTED =\", the 1998 layout, which is not read";
    for (int n = 0;; ++n) {
        if (n == header_search_lines)
            return refuse("no header (\"LINES REQUESTED=\") in its first " + std::to_string(n) +
                          " lines: " + (old_layout ? old_hint : "not a fit listing"));
        if (!src.next(ln)) {
            if (src.failed()) return refuse(src.failure());
            return refuse("no \"LINES REQUESTED=\" line: " + (old_layout ? old_hint : "not a fit listing"));
        }
        // A CR inside a line (a CRLF's is not part of its text) is the line end of old Mac files, alone
        // or after each LF: the file would read as a few long lines without any row.
        const std::size_t cr = ln.text.find('\r');
        if (cr != ln.text.npos)
            return refuse(std::string("its lines end with ") +
                          (cr == 0 ? "LF-CR" : "CR alone (old Mac line ends)") +
                          ", which are not read: convert them to LF");
        if (contains(ln.text, header_marker)) break;
        if (n == 0 && ln.len > ln.text.size()) title.assign(ln.text);
        old_layout = old_layout || contains(ln.text, old_header_marker);
    }

    FitStore st;
    st.dqn = dqn;
    st.nlines = store.nlines;
    st.nparams = store.nparams;
    st.niter = store.niter;
    st.nlong = store.nlong;
    st.nshort = store.nshort;
    {
        std::string_view h = ln.text;
        int* counts[3] = {&st.nlines, &st.nparams, &st.niter};
        std::size_t at = 0;
        for (int n = 0; n < 3; ++n) {
            std::size_t eq = h.find('=', at);
            if (eq == h.npos) return refuse("the header line has fewer than three \"=\"");
            at = eq + 1;
            scan_int(h, at, *counts[n]);
        }
        if (st.nlines < 0)
            return refuse("the header's line count is negative (" + std::to_string(st.nlines) + ")");
    }

    TableBuilder tb;
    RowShapes shapes;
    tb.src = &src;
    tb.nqn2 = 2 * static_cast<std::size_t>(dqn);
    tb.limit = static_cast<std::size_t>(st.nlines);
    FitInfoReader info(st);
    std::size_t title_at = 0; // the whole lines read up to the last repeat of the title line
    bool pending = false;     // ln ended a table and is still to be examined
    for (;;) {
        if (!pending && !src.next(ln)) break;
        pending = false;
        if (contains(ln.text, table_marker)) {
            info.table();
            tb.start();
            bool more = true;
            std::size_t rejected_blend = unknown; // the first row of a rejected blend still open
            for (int i = 0; i < st.nlines; ++i) {
                if (!(more = src.next(ln))) break;
                bool excluded = ln.star && contains(ln.text, exclusion_marker);
                if (excluded && !(more = src.next(ln))) break;
                long colon = row_colon(ln.text);
                if (colon < 0) {
                    pending = true;
                    break;
                }
                store_row(ln, colon, dqn, excluded, tb, shapes);
                if (excluded) {
                    rejected_blend = tb.t.longrow[tb.rows - 1] ? tb.rows - 1 : unknown;
                } else if (rejected_blend != unknown) {
                    if (continues_rejected_blend(tb.t, tb.rows - 1, rejected_blend, ln.text, colon)) {
                        tb.t.excluded[tb.rows - 1] = 1;
                        if (!tb.t.longrow[tb.rows - 1]) rejected_blend = unknown;
                    } else {
                        rejected_blend = unknown;
                    }
                }
            }
            std::size_t b = static_cast<std::size_t>(st.nblocks);
            if (st.tables.size() <= b) st.tables.resize(b + 1);
            st.tables[b] = tb.finish();
            shapes.put_decimals(st.tables[b]);
            st.nlong = st.tables[b].nlong;
            st.nshort = st.tables[b].nshort;
            if (!more) break;
        } else if (contains(ln.text, rms_marker)) {
            // The RMS error is missing, not 0, when the listing ends after the RMS line.
            double r = 0, s = std::numeric_limits<double>::quiet_NaN();
            read_at_column(ln.text, 17, r);
            info.rms_line(ln.text);
            if (src.next(ln)) {
                s = 0;
                read_at_column(ln.text, 41, s);
                info.rms_second(ln.text);
            }
            st.rms.push_back(r);
            st.sigma.push_back(s);
            ++st.nblocks;
        } else {
            if (ln.text.size() > skipped_marker.size() && ln.text[0] == 'B')
                read_skipped(ln.text, st.skipped);
            info.line(ln.text, ln.len > ln.text.size());
            if (ln.text.size() == title.size() && ln.len > ln.text.size() && repeats_title(title, ln.text))
                title_at = src.ended;
        }
    }
    if (src.failed()) return refuse(src.failure());
    st.incomplete = src.cut || title_at == 0 || title_at != src.ended;
    info.finish();
    if (st.tables.size() < static_cast<std::size_t>(st.nblocks))
        st.tables.resize(static_cast<std::size_t>(st.nblocks));
    store = std::move(st);
    return ScanResult{true, {}};
}

// Running out of memory is a refusal like any other: what was built so far is freed on the way out,
// and the store is untouched.
template <class Input> ScanResult scan_guarded(Input input, int dqn, FitStore& store) {
    try {
        LineSource src(input);
        ScanResult r = scan(src, dqn, store);
        // What was read of a file that failed under the scan says nothing of the listing.
        if (!r.ok && src.failed()) r.reason = src.failure();
        return r;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return refuse(out_of_memory);
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISSOCK(mode)) return "a socket";
    return "of an unknown kind";
}

std::string not_regular(mode_t mode) {
    return std::string("it is ") + kind_of(mode) + ", not a regular file";
}

} // namespace

void (*scan_window_hook)() = nullptr;

ScanResult scan_stream(std::FILE* file, int dqn, FitStore& store) {
    return scan_guarded(file, dqn, store);
}

ScanResult scan_text(std::string_view text, int dqn, FitStore& store) {
    return scan_guarded(text, dqn, store);
}

std::FILE* open_listing(const char* path, std::string& reason) {
    struct stat st {};
    if (stat(path, &st) != 0) {
        reason = std::string("cannot open it: ") + std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = not_regular(st.st_mode);
        return nullptr;
    }
    // The path may have been replaced since: the open must not wait for a writer of a FIFO.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot open it: ") + std::strerror(errno);
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISREG(st.st_mode) ? std::string("cannot open it: ") + std::strerror(errno)
                                     : not_regular(st.st_mode);
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        reason = std::string("cannot open it: ") + std::strerror(errno);
        close(fd);
    }
    return f;
}
