#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvara::tools {

struct Point
{
    double x = 0;
    double y = 0;
    double z = 0;
};

// Axis-aligned bounds of a part in LDraw units.
struct Extents
{
    double x = 0;
    double y = 0;
    double z = 0;
};

// What the header of a file in parts/ says about it.
struct PartHeader
{
    std::string title;
    std::string type; // "Part", "Shortcut", "Subpart", "Unofficial_Part", ...
    std::vector<std::string> qualifiers; // "Alias", "Physical_Colour", "Flexible_Section"
};

// An extracted LDraw parts library: finds files the way LDraw does and expands
// sub-file references into the point sets of whole parts.
class LdrawLibrary
{
public:
    explicit LdrawLibrary(const std::filesystem::path &root);

    // The .dat files directly in parts/, by file name.
    const std::vector<std::filesystem::path> &partFiles() const { return m_partFiles; }

    static std::optional<PartHeader> readHeader(const std::filesystem::path &file);
    // A whole part: a file that is neither a sub-file, a primitive nor a name that only points elsewhere.
    static bool isWholePart(const PartHeader &header);
    // A part's name that only points elsewhere: a renamed part ("~Moved to ...") or an alias.
    static bool pointsElsewhere(const PartHeader &header);
    // Whether the only drawing line of a file is one reference (comments and meta lines aside):
    // its shape is then that of the file it names, placed by the reference's matrix.
    static bool drawsOneReference(const std::filesystem::path &file);

    // The bounds of a file with every reference expanded; none when it has no geometry.
    std::optional<Extents> extentsOf(const std::filesystem::path &file);

    // Reference names that could not be found (each counted once).
    const std::vector<std::string> &missing() const { return m_missing; }

private:
    using PointSet = std::vector<Point>;

    const PointSet &pointsOf(const std::filesystem::path &file);
    PointSet expand(const std::filesystem::path &file);
    std::optional<std::filesystem::path> resolve(const std::string &reference);
    void indexFolder(const std::filesystem::path &folder, bool keepSubfolders);

    std::unordered_map<std::string, std::filesystem::path> m_index; // lower-case name -> file
    std::unordered_map<std::string, std::shared_ptr<const PointSet>> m_cache; // file -> points
    std::unordered_map<std::string, bool> m_reportedMissing;
    std::vector<std::string> m_missing;
    std::vector<std::filesystem::path> m_partFiles;
};

} // namespace kelvara::tools
