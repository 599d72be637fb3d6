#pragma once

// A tiny catalogue dump served over HTTP, shared by the importer and controller tests.

#include <QHash>
#include <QString>
#include <QStringList>

#include <zlib.h>

#include "data/catalog/catalog_settings.h"
#include "support/http_test_server.h"

namespace kelvara::test {

inline QByteArray gzip(const QByteArray &data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The nine files as CSV text, with the quirks of the real dump: mixed-case booleans,
// quoted fields, a missing column, older inventory versions and repeated lines.
inline QHash<QString, QByteArray> smallDump()
{
    return {
        {QStringLiteral("colors.csv.gz"), "id,name,rgb,is_trans\n-1,[Unknown],0033B2,False\n0,Black,05131D,False\n"
                                          "36,Trans-Red,C91A09,tRuE\n"},
        {QStringLiteral("part_categories.csv.gz"), "id,name\n11,Bricks\n"},
        {QStringLiteral("parts.csv.gz"), "part_num,name,part_cat_id,part_material\n3001,Brick 2 x 4,11,Plastic\n"
                                         "3003,\"Brick 2 x 2, \"\"Classic\"\"\",11,Plastic\n"},
        {QStringLiteral("elements.csv.gz"), "element_id,part_num,color_id,design_id\n300126,3001,0,\n300121,3001,36,\n"},
        {QStringLiteral("themes.csv.gz"), "id,name,parent_id\n1,Technic,\n3,Competition,1\n"},
        {QStringLiteral("sets.csv.gz"), "set_num,name,year,theme_id,num_parts,img_url\n"
                                        "001-1,Gears,1965,1,43,https://example.org/001-1.jpg\n002-1,Odd,unknown,3,?,\n"},
        {QStringLiteral("inventories.csv.gz"), "id,version,set_num\n10,2,001-1\n11,1,001-1\n12,,fig-000001\n"
                                               "13,1,002-1\n14,1,002-1\n"},
        {QStringLiteral("inventory_minifigs.csv.gz"), "inventory_id,fig_num,quantity\n11,fig-000001,1\n"
                                                      "11,fig-000001,2\n10,fig-000001,5\n"},
        {QStringLiteral("inventory_parts.csv.gz"), "inventory_id,part_num,color_id,quantity,is_spare,img_url\r\n"
                                                   "11,3001,0,4,False,\r\n11,3001,0,2,False,\r\n11,3001,0,1,True,\r\n"
                                                   "10,3001,0,9,False,\r\n12,3003,36,1,False,\"https://x/a,b.jpg\"\r\n"
                                                   "\r\n13,3001,36,2,FALSE,\r\n"},
    };
}

// The real dump's files in the reference data, all but the inventory parts (the tests make those).
inline const QStringList kReferenceDumpFiles = {"colors",   "part_categories", "parts",       "elements",
                                                "themes",   "sets",            "inventories", "inventory_minifigs"};

// A file of the real dump, as a path below the reference data folder.
inline QString referenceDumpPath(const QString &name)
{
    return QStringLiteral("rebrickable/") + name + QStringLiteral(".csv.gz");
}

inline QStringList referenceDumpPaths()
{
    QStringList paths;
    for (const QString &name : kReferenceDumpFiles)
        paths << referenceDumpPath(name);
    return paths;
}

inline QString dumpPath(const QString &file)
{
    return QStringLiteral("/media/downloads/") + file;
}

// Serves each file of `dump` gzip-compressed where the catalogue looks for it, below the folder
// `base` of a mirror ("/mirror") when one is given.
inline void serveDump(HttpTestServer &server, const QHash<QString, QByteArray> &dump, const QString &base = {})
{
    for (auto it = dump.cbegin(); it != dump.cend(); ++it)
        server.serveBytes(base + dumpPath(it.key()), gzip(it.value()));
}

// Points the catalogue downloads at `server`, with short time-outs.
inline void useServer(const HttpTestServer &server, int timeoutMs = 2000)
{
    catalog::CatalogServer settings;
    settings.scheme = QStringLiteral("http");
    settings.host = server.host();
    settings.port = server.port();
    settings.headTimeoutMs = timeoutMs;
    settings.chunkTimeoutMs = timeoutMs;
    catalog::setCatalogServer(settings);
}

} // namespace kelvara::test
