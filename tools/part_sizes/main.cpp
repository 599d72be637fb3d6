// Writes the part-size table: the extents of every whole part of an extracted LDraw
// parts library, and of every old name or alias that draws only another part, in LDraw
// units, as gzip-compressed "part,x,y,z" lines.
#include "ldraw_library.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <zlib.h>

namespace fs = std::filesystem;
using kelvara::tools::LdrawLibrary;

namespace {

struct Row
{
    std::string part;
    long x, y, z;
};

std::string partNumber(const fs::path &file)
{
    std::string name = file.stem().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

bool writeTable(const std::string &path, const std::vector<Row> &rows)
{
    // zlib writes no time stamp into the header, so equal input gives an equal file.
    gzFile out = gzopen(path.c_str(), "wb9");
    if (!out)
        return false;
    std::string text = "part,x,y,z\n";
    for (const Row &row : rows) {
        text += row.part + ',' + std::to_string(row.x) + ',' + std::to_string(row.y) + ','
                + std::to_string(row.z) + '\n';
    }
    const bool written = gzwrite(out, text.data(), unsigned(text.size())) == int(text.size());
    return gzclose(out) == Z_OK && written;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <extracted LDraw library folder> <output .csv.gz>\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        LdrawLibrary library(argv[1]);
        std::vector<Row> rows;
        size_t skipped = 0;
        size_t empty = 0;
        size_t otherNames = 0;
        for (const fs::path &file : library.partFiles()) {
            const auto header = LdrawLibrary::readHeader(file);
            const bool whole = header && LdrawLibrary::isWholePart(*header);
            // The catalogue still numbers many parts by an old name or an alias: such a name that
            // draws only its part is measured through it (along a chain of them, placed as each
            // reference places it).
            const bool otherName = header && !whole && LdrawLibrary::pointsElsewhere(*header)
                                   && LdrawLibrary::drawsOneReference(file);
            if (!whole && !otherName) {
                ++skipped;
                continue;
            }
            const std::string part = partNumber(file);
            // The table has no quoting, so a name that would break a line cannot be listed.
            if (part.find_first_of(", \t") != std::string::npos) {
                std::cerr << "warning: skipping " << file.filename() << ": name not usable\n";
                continue;
            }
            const auto extents = library.extentsOf(file);
            if (!extents) {
                ++empty;
                continue;
            }
            rows.push_back({part, std::lround(extents->x), std::lround(extents->y),
                            std::lround(extents->z)});
            if (otherName)
                ++otherNames;
        }
        std::sort(rows.begin(), rows.end(),
                  [](const Row &a, const Row &b) { return a.part < b.part; });

        for (const std::string &name : library.missing())
            std::cerr << "warning: reference not found: " << name << "\n";
        if (!writeTable(argv[2], rows)) {
            std::cerr << "error: cannot write " << argv[2] << "\n";
            return 1;
        }
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
        std::cerr << rows.size() << " parts written (" << otherNames << " of them renamed parts and aliases), "
                  << skipped << " files not whole parts, "
                  << empty << " without geometry, " << library.missing().size()
                  << " missing references, " << seconds.count() << " s\n";
    } catch (const std::exception &e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
