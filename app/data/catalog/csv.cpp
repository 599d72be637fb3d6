#include "data/catalog/csv.h"

namespace kelvara::catalog {

QList<CsvRow> parseCsv(const QString &text)
{
    QList<CsvRow> records;
    CsvRow record;
    QString field;
    bool quoted = false;
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    while (c != end) {
        const char16_t ch = c->unicode();
        if (quoted) {
            if (ch == u'"') {
                if (c + 1 != end && (c + 1)->unicode() == u'"') {
                    field += QLatin1Char('"');
                    c += 2;
                    continue;
                }
                quoted = false;
            } else {
                field += *c;
            }
            ++c;
            continue;
        }
        switch (ch) {
        case u'"':
            quoted = true;
            break;
        case u',':
            record.append(field);
            field.clear();
            break;
        case u'\n':
            record.append(field);
            field.clear();
            records.append(record);
            record.clear();
            break;
        case u'\r':
            break;
        default:
            field += *c;
        }
        ++c;
    }
    if (!field.isEmpty() || !record.isEmpty()) {
        record.append(field);
        records.append(record);
    }
    return records;
}

CsvHeader::CsvHeader(const CsvRow &names)
    : m_width(int(names.size()))
{
    for (int i = 0; i < names.size(); ++i) {
        if (!m_columns.contains(names[i]))
            m_keys.append(names[i]);
        m_columns.insert(names[i], i);
    }
}

CsvRecord::CsvRecord(std::shared_ptr<const CsvHeader> header, CsvRow fields)
    : m_header(std::move(header))
    , m_fields(std::move(fields))
{
    if (m_fields.size() > m_header->width())
        m_fields.resize(m_header->width());
}

QString CsvRecord::value(const QString &name) const
{
    const int column = m_header->column(name);
    return column >= 0 && column < m_fields.size() ? m_fields[column] : QString();
}

bool CsvRecord::operator==(const CsvRecord &other) const
{
    if (keys() != other.keys())
        return false;
    for (const QString &key : keys()) {
        if (value(key) != other.value(key))
            return false;
    }
    return true;
}

CsvRecords::CsvRecords(QList<CsvRow> rows)
    : m_rows(std::move(rows))
{
    if (!m_rows.isEmpty())
        m_header = std::make_shared<const CsvHeader>(m_rows.first());
}

CsvRecords::const_iterator::const_iterator(const CsvRecords *records, qsizetype index)
    : m_records(records)
    , m_index(index)
{
    skipBlank();
}

void CsvRecords::const_iterator::skipBlank()
{
    const QList<CsvRow> &rows = m_records->m_rows;
    while (m_index < rows.size() && rows[m_index].size() == 1 && rows[m_index].first().isEmpty())
        ++m_index;
}

CsvRecord CsvRecords::const_iterator::operator*() const
{
    return CsvRecord(m_records->m_header, m_records->m_rows[m_index]);
}

CsvRecords::const_iterator &CsvRecords::const_iterator::operator++()
{
    ++m_index;
    skipBlank();
    return *this;
}

CsvRecords::const_iterator CsvRecords::begin() const
{
    return const_iterator(this, m_rows.isEmpty() ? 0 : 1);
}

CsvRecords::const_iterator CsvRecords::end() const
{
    return const_iterator(this, m_rows.size());
}

QStringList CsvRecords::columns() const
{
    return m_header ? m_header->keys() : QStringList();
}

QList<CsvRecord> CsvRecords::toList() const
{
    QList<CsvRecord> records;
    records.reserve(m_rows.size());
    for (CsvRecord record : *this)
        records.append(std::move(record));
    return records;
}

} // namespace kelvara::catalog
