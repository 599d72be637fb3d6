/*
 * Reads an LDraw parts library and measures how big each part is. The constructor finds the parts
 * and p folders and indexes every file by its lowercased relative path. It also lists the .dat
 * files that sit directly in parts/. extentsOf expands a file into corner points: type 1 lines
 * pull in a referenced file's points through resolve and pointsOf, moved by that line's matrix,
 * and line, triangle and quad lines add their own corners. Referenced files are cached in m_cache,
 * where a null entry marks a file still being expanded. readHeader, isWholePart and
 * pointsElsewhere sort files by their header.
 */
#include "ldraw_library.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string_view>
#include <unordered_set>

namespace fs = std::filesystem;

namespace kelvara::tools {

namespace {

// Lowers ASCII letters byte by byte, going through unsigned char so that bytes above 127 are not
// passed to tolower as negative values; folder names, index keys and header words are all compared
// this way.
std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Strips only spaces, tabs, CR and LF; the result is a view into the caller's text, so that text
// must outlive it.
std::string_view trimmed(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes the next blank-separated token off the front of a line.
std::string_view nextToken(std::string_view &line)
{
    // For "  1 4 0" the token is "1" and line is left as " 4 0"; with no blank after the token,
    // end is npos and the whole rest is taken, leaving line empty.
    line = trimmed(line);
    const size_t end = line.find_first_of(" \t");
    const std::string_view token = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return token;
}

// Each token must be a number from its first character to its last, so "1.5x" fails; on false,
// values read before the failure stay written to out.
bool readNumbers(std::string_view &line, double *out, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string_view token = nextToken(line);
        if (token.empty())
            return false;
        const auto result = std::from_chars(token.data(), token.data() + token.size(), out[i]);
        if (result.ec != std::errc() || result.ptr != token.data() + token.size())
            return false;
    }
    return true;
}

// A file that cannot be opened is read as empty text, which expand turns into no points.
std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits on CR and LF alike, so a CRLF pair passes an empty line between them, which callers skip;
// fn returning false stops the scan.
template<class Fn>
void forEachLine(const std::string &text, Fn fn)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (!fn(std::string_view(text).substr(start, end - start)))
            return;
        start = end + 1;
    }
}

// Points closer than this are one point: transforms leave rounding noise behind.
constexpr double kQuantum = 1e-4;

// A point's cell in a grid of kQuantum steps: x = 1.00004 gives llround(10000.4) = 10000, the same
// cell as 1.0.
struct QuantizedKey
{
    int64_t x, y, z;
    bool operator==(const QuantizedKey &) const = default;
};

struct QuantizedKeyHash
{
    // Folds the three cell numbers into one value; equal keys always give equal hashes, as
    // unordered_set needs.
    size_t operator()(const QuantizedKey &k) const
    {
        uint64_t h = uint64_t(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= uint64_t(k.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= uint64_t(k.z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
        return size_t(h);
    }
};

// Keeps the first point of each cell, in the original order.
void removeDuplicates(std::vector<Point> &points)
{
    std::unordered_set<QuantizedKey, QuantizedKeyHash> seen;
    seen.reserve(points.size());
    std::vector<Point> unique;
    unique.reserve(points.size());
    for (const Point &p : points) {
        const QuantizedKey key{std::llround(p.x / kQuantum), std::llround(p.y / kQuantum),
                               std::llround(p.z / kQuantum)};
        if (seen.insert(key).second)
            unique.push_back(p);
    }
    points.swap(unique);
}

// Matches an immediate subfolder case-insensitively, so name must be given in lower case. An
// unreadable folder leaves the iterator at its end and gives nullopt.
std::optional<fs::path> childFolder(const fs::path &folder, std::string_view name)
{
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        if (entry.is_directory() && lowered(entry.path().filename().string()) == name)
            return entry.path();
    }
    return std::nullopt;
}

} // namespace

LdrawLibrary::LdrawLibrary(const fs::path &root)
{
    // The archive may hold the library at its top or inside an "ldraw" folder.
    fs::path base = root;
    // Only when the given folder has no parts folder of its own is an "ldraw" subfolder tried.
    if (!childFolder(base, "parts")) {
        if (const auto nested = childFolder(root, "ldraw"))
            base = *nested;
    }
    const auto parts = childFolder(base, "parts");
    if (!parts)
        throw std::runtime_error("no parts folder in " + root.string());
    const auto primitives = childFolder(base, "p");

    // LDraw resolves "s\name.dat" and "48\name.dat" against parts/ and p/; plain names
    // found only in parts/s/, p/48/ or p/8/ are taken from there as a last resort.
    indexFolder(*parts, true);
    if (primitives)
        indexFolder(*primitives, true);
    if (const auto sub = childFolder(*parts, "s"))
        indexFolder(*sub, false);
    if (primitives) {
        for (const char *name : {"48", "8"}) {
            if (const auto folder = childFolder(*primitives, name))
                indexFolder(*folder, false);
        }
    }

    // Only files directly in parts/ count as parts, their extension matched in any case; sorting
    // keeps the order the same from run to run.
    for (const auto &entry : fs::directory_iterator(*parts)) {
        if (entry.is_regular_file() && lowered(entry.path().extension().string()) == ".dat")
            m_partFiles.push_back(entry.path());
    }
    std::sort(m_partFiles.begin(), m_partFiles.end());
}

void LdrawLibrary::indexFolder(const fs::path &folder, bool keepSubfolders)
{
    const auto add = [&](const fs::directory_entry &entry) {
        if (!entry.is_regular_file())
            return;
        // parts/s/3001s01.dat indexed from parts/ gets the key "s/3001s01.dat", the form resolve
        // turns references into.
        std::string key = lowered(entry.path().lexically_relative(folder).generic_string());
        m_index.emplace(std::move(key), entry.path());
    };
    if (keepSubfolders) {
        for (const auto &entry : fs::recursive_directory_iterator(folder))
            add(entry);
    } else {
        for (const auto &entry : fs::directory_iterator(folder))
            add(entry);
    }
}

// The first "0" line gives the title. Later "0" lines are scanned for !LDRAW_ORG, whose next word
// is the type and whose following words, up to UPDATE or ORIGINAL, are qualifiers. The first line
// of any other type ends the header, and a file without a title gives nullopt.
std::optional<PartHeader> LdrawLibrary::readHeader(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    PartHeader header;
    bool haveTitle = false;
    std::string raw;
    while (std::getline(in, raw)) {
        std::string_view line = trimmed(raw);
        if (line.empty())
            continue;
        if (nextToken(line) != "0")
            break; // the header ends at the first drawing line
        line = trimmed(line);
        if (!haveTitle) {
            header.title = std::string(line);
            haveTitle = true;
            continue;
        }
        if (nextToken(line) != "!LDRAW_ORG")
            continue;
        header.type = std::string(nextToken(line));
        for (std::string_view token = nextToken(line); !token.empty(); token = nextToken(line)) {
            if (token == "UPDATE" || token == "ORIGINAL")
                break;
            header.qualifiers.emplace_back(token);
        }
        break;
    }
    if (!haveTitle)
        return std::nullopt;
    return header;
}

namespace {

// The type is compared in any case.
bool isPartOrShortcut(const PartHeader &header)
{
    const std::string type = lowered(header.type);
    return type == "part" || type == "shortcut";
}

bool namesOtherPart(const PartHeader &header)
{
    for (const std::string &qualifier : header.qualifiers) {
        if (lowered(qualifier) == "alias")
            return true;
    }
    // A renumbered part stays behind as a file that only points at its new name.
    return lowered(header.title).rfind("~moved to", 0) == 0;
}

} // namespace

// For a part or shortcut header exactly one of isWholePart and pointsElsewhere holds; for any
// other type neither does.
bool LdrawLibrary::isWholePart(const PartHeader &header)
{
    return isPartOrShortcut(header) && !namesOtherPart(header);
}

bool LdrawLibrary::pointsElsewhere(const PartHeader &header)
{
    return isPartOrShortcut(header) && namesOtherPart(header);
}

// True only when the file's drawing lines are a single type 1 line; comment and blank lines are
// ignored, and the scan stops once a second reference or any other drawing line turns up.
bool LdrawLibrary::drawsOneReference(const fs::path &file)
{
    int references = 0;
    bool drawsMore = false;
    forEachLine(readFile(file), [&](std::string_view line) {
        const std::string_view type = nextToken(line);
        if (type.empty() || type == "0")
            return true;
        if (type == "1")
            ++references;
        else
            drawsMore = true;
        return !drawsMore && references <= 1;
    });
    return references == 1 && !drawsMore;
}

std::optional<Extents> LdrawLibrary::extentsOf(const fs::path &file)
{
    // Only what other files refer to is kept: a part measured once is expanded and let go.
    const auto cached = m_cache.find(file.string());
    // The file asked for is expanded without being cached; only the files it references go through
    // pointsOf and stay in m_cache.
    const PointSet points = cached != m_cache.end() && cached->second ? *cached->second : expand(file);
    if (points.empty())
        return std::nullopt;
    Point low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
              std::numeric_limits<double>::max()};
    // Starting high at the lowest finite double lets the first point set both bounds. Points
    // (0,0,0) and (20,24,-10) give extents 20, 24, 10.
    Point high{-low.x, -low.y, -low.z};
    for (const Point &p : points) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    return Extents{high.x - low.x, high.y - low.y, high.z - low.z};
}

// A null entry is stored before expanding, so a reference back to this file during its own
// expansion finds null, is reported as a cycle and adds no points. The returned reference lives as
// long as the cache entry.
const LdrawLibrary::PointSet &LdrawLibrary::pointsOf(const fs::path &file)
{
    static const PointSet none;
    const std::string key = file.string();
    if (const auto found = m_cache.find(key); found != m_cache.end()) {
        if (!found->second) {
            std::cerr << "warning: reference cycle through " << key << "\n";
            return none;
        }
        return *found->second;
    }
    m_cache.emplace(key, nullptr); // marks the file as being expanded
    auto points = std::make_shared<const PointSet>(expand(file));
    auto &slot = m_cache[key];
    slot = std::move(points);
    return *slot;
}

std::optional<fs::path> LdrawLibrary::resolve(const std::string &reference)
{
    // "S\3001s01.DAT" becomes "s/3001s01.dat"; a missing reference goes into m_missing in its
    // original spelling, only the first time its key fails.
    std::string key = lowered(reference);
    std::replace(key.begin(), key.end(), '\\', '/');
    if (const auto found = m_index.find(key); found != m_index.end())
        return found->second;
    if (m_reportedMissing.emplace(key, true).second)
        m_missing.push_back(reference);
    return std::nullopt;
}

// Only one-character types 1 to 4 add points; comments, optional lines, longer tokens and lines
// with bad numbers are skipped without a word.
LdrawLibrary::PointSet LdrawLibrary::expand(const fs::path &file)
{
    PointSet points;
    const std::string text = readFile(file);
    forEachLine(text, [&](std::string_view line) {
        const std::string_view type = nextToken(line);
        if (type.size() != 1)
            return true;
        switch (type[0]) {
        case '1': {
            // colour, position x y z, then the rows a b c / d e f / g h i of the matrix
            double values[13];
            if (!readNumbers(line, values, 13))
                return true;
            const std::string reference(trimmed(line));
            const auto child = resolve(reference);
            if (!child)
                return true;
            // m[0..2] is the position and m[3..11] the matrix rows; a child point (1,0,0) under
            // the identity matrix at position (10,0,0) becomes (11,0,0).
            const double *m = values + 1;
            for (const Point &p : pointsOf(*child)) {
                points.push_back({m[3] * p.x + m[4] * p.y + m[5] * p.z + m[0],
                                  m[6] * p.x + m[7] * p.y + m[8] * p.z + m[1],
                                  m[9] * p.x + m[10] * p.y + m[11] * p.z + m[2]});
            }
            return true;
        }
        case '2':
        case '3':
        case '4': {
            // Optional lines (type 5) only hint where edges may be drawn: no shape of their own.
            const int corners = type[0] - '0';
            double values[1 + 4 * 3];
            if (!readNumbers(line, values, 1 + corners * 3))
                return true;
            for (int i = 0; i < corners; ++i)
                points.push_back({values[1 + 3 * i], values[2 + 3 * i], values[3 + 3 * i]});
            return true;
        }
        default:
            return true;
        }
    });
    // Corners shared by neighbouring faces or repeated subparts collapse to one point, keeping the
    // sets small for callers that reuse them.
    removeDuplicates(points);
    return points;
}

} // namespace kelvara::tools
