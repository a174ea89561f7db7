/*
 * Turns a key and a list of program binaries into one string of bytes and back, without touching
 * GL or the disk. Encode writes length-prefixed fields and ends with a checksum; Decode verifies
 * that checksum before it parses the fields through Reader. Key makes the text that the caller
 * compares after decoding, as Decode itself accepts any key.
 */
#include "engine/render/gl_program_cache.h"

#include <cstring>

namespace pf::GlProgramCache {

namespace {

// "PFGLPROGRAMS1\n", the key, the programs, then a checksum of everything before it; numbers are
// little-endian.
constexpr char kMagic[] = "PFGLPROGRAMS1\n";
constexpr size_t kMagicSize = sizeof kMagic - 1;
constexpr uint32_t kMaxPrograms = 64;

// Passing an earlier result as h continues that hash, so texts hashed in turn give the same value
// as their joined bytes.
uint64_t Fnv1a(const char* p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// Lowest byte first: the value 258 in 4 bytes becomes 2, 1, 0, 0.
void Put(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

struct Reader {
    const std::string& s;
    size_t at = 0;
    bool Take(uint64_t& v, int bytes) {
        // `at` never passes the end, so this subtraction cannot wrap, whereas adding a huge length
        // to `at` could.
        if (s.size() - at < size_t(bytes)) return false;
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(static_cast<unsigned char>(s[at + size_t(i)])) << (8 * i);
        at += size_t(bytes);
        return true;
    }
    bool Take(std::string& out, uint64_t n) {
        if (s.size() - at < n) return false;
        out.assign(s, at, size_t(n));
        at += size_t(n);
        return true;
    }
};

}  // namespace

std::string Key(const std::string& vendor, const std::string& renderer, const std::string& version,
                const std::vector<const char*>& sources) {
    uint64_t h = Fnv1a("", 0);
    for (const char* s : sources) {
        h = Fnv1a(s, std::strlen(s), h);
        h = Fnv1a("\0", 1, h);  // "ab" + "c" is not "a" + "bc"
    }
    char hex[17];
    // Highest four bits first: i = 0 shifts by 60 and i = 15 by 0, giving 16 digits.
    for (int i = 0; i < 16; ++i) hex[i] = "0123456789abcdef"[(h >> (60 - 4 * i)) & 0xf];
    hex[16] = 0;
    return vendor + " | " + renderer + " | " + version + " | sources " + hex;
}

std::string Encode(const Contents& c) {
    std::string out(kMagic, kMagicSize);
    Put(out, c.key.size(), 4);
    out += c.key;
    Put(out, c.programs.size(), 4);
    for (const Program& p : c.programs) {
        Put(out, p.format, 4);
        Put(out, p.binary.size(), 4);
        out += p.binary;
    }
    // The hash is computed before Put appends to `out`, so it covers everything but itself.
    Put(out, Fnv1a(out.data(), out.size()), 8);
    return out;
}

bool Decode(const std::string& bytes, Contents& out, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    // The magic is 14 bytes, so anything under 22 is refused here and the subtraction below cannot
    // wrap.
    if (bytes.size() < kMagicSize + 8 || bytes.compare(0, kMagicSize, kMagic) != 0) return fail("not a program cache");
    size_t body = bytes.size() - 8;
    uint64_t sum = 0;
    for (int i = 0; i < 8; ++i) sum |= uint64_t(static_cast<unsigned char>(bytes[body + size_t(i)])) << (8 * i);
    if (sum != Fnv1a(bytes.data(), body)) return fail("checksum mismatch (a damaged or cut-short file)");
    // Without the checksum's 8 bytes, a wrong length cannot read into them.
    std::string inner = bytes.substr(0, body);
    Reader r{inner, kMagicSize};
    Contents c;
    uint64_t n = 0, count = 0;
    if (!r.Take(n, 4) || !r.Take(c.key, n) || !r.Take(count, 4) || count > kMaxPrograms) return fail("bad header");
    for (uint64_t i = 0; i < count; ++i) {
        Program p;
        uint64_t format = 0;
        if (!r.Take(format, 4) || !r.Take(n, 4) || !r.Take(p.binary, n)) return fail("a program is cut short");
        p.format = static_cast<uint32_t>(format);
        c.programs.push_back(std::move(p));
    }
    if (r.at != inner.size()) return fail("bytes after the last program");
    // Assigned only after every check, so a failed decode leaves the caller's contents as they
    // were.
    out = std::move(c);
    return true;
}

}  // namespace pf::GlProgramCache
