/*
 * Splits comma-separated text with a three-state machine and reads its rows as records keyed by
 * the first row. CsvSplitter::feed passes each run of field text and each field or record end to
 * virtual hooks. Its state carries over between pieces until finish ends the last record.
 * CsvRowCollector turns the hooks into rows for parseCsv. CsvRecords holds the rows and one
 * CsvHeader, which every CsvRecord its iterator builds shares.
 */
#include "data/catalog/csv.h"

namespace kelvara::catalog {

namespace {

class CsvRowCollector : public CsvSplitter
{
public:
    QList<CsvRow> rows;

protected:
    // A field can arrive in several runs, split by the end of a piece or by a doubled quote, so
    // runs are appended until endField.
    void addText(QStringView text) override { m_field.append(text); }
    void endField() override
    {
        m_record.append(m_field);
        m_field.clear();
    }
    void endRecord() override
    {
        rows.append(m_record);
        m_record.clear();
    }

private:
    CsvRow m_record;
    QString m_field;
};

} // namespace

QList<CsvRow> parseCsv(const QString &text)
{
    CsvRowCollector collector;
    collector.feed(text);
    collector.finish();
    return collector.rows;
}

void CsvSplitter::feed(QStringView piece)
{
    const QChar *c = piece.begin();
    const QChar *const end = piece.end();
    while (c != end) {
        // The character after a quote inside quotes decides what it was, and that character may
        // only come in the next piece. A second quote adds one literal quote; anything else ends
        // the quoting and is not consumed here.
        if (m_state == State::quoteInQuotes) {
            if (c->unicode() == u'"') {
                add(u"\"");
                ++c;
                m_state = State::inQuotes;
            } else {
                m_state = State::outside; // the character is read by the outside rules
            }
            continue;
        }
        const QChar *run = c;
        if (m_state == State::inQuotes) {
            while (c != end && c->unicode() != u'"')
                ++c;
            add(QStringView(run, c));
            if (c != end) {
                m_state = State::quoteInQuotes;
                ++c;
            }
            continue;
        }
        // Outside quotes, a quote opens quoting even in the middle of a field, so ab"c,d" reads as
        // the one field abc,d.
        while (c != end && c->unicode() != u'"' && c->unicode() != u',' && c->unicode() != u'\n' &&
               c->unicode() != u'\r')
            ++c;
        add(QStringView(run, c));
        if (c == end)
            break;
        // Tracing a,"b""c" followed by CR LF gives the record [a, b"c]: the comma ends a, the
        // doubled quote adds one quote, CR is dropped and LF ends the record.
        switch (c->unicode()) {
        case u'"':
            m_state = State::inQuotes;
            break;
        case u',':
            endField();
            m_fieldHasText = false;
            m_recordHasField = true;
            break;
        case u'\n':
            endField();
            endRecord();
            m_fieldHasText = false;
            m_recordHasField = false;
            break;
        default: // CR is dropped
            break;
        }
        ++c;
    }
}

void CsvSplitter::finish()
{
    // A trailing comma alone counts, so text ending in a, yields [a, empty]. After a final LF
    // nothing is pending, and no empty record is added.
    if (m_fieldHasText || m_recordHasField) {
        endField();
        endRecord();
    }
    m_state = State::outside;
    m_fieldHasText = false;
    m_recordHasField = false;
}

void CsvSplitter::add(QStringView text)
{
    // Empty runs are skipped so that m_fieldHasText records only real text, which finish relies
    // on.
    if (text.isEmpty())
        return;
    addText(text);
    m_fieldHasText = true;
}

CsvHeader::CsvHeader(const CsvRow &names)
    : m_width(int(names.size()))
{
    for (int i = 0; i < names.size(); ++i) {
        // Each name enters m_keys once, while insert overwrites and so leaves the last index for a
        // repeated name.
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
    // Records compare by name, not by position. Records under different headers with the same
    // names and values are equal, and a repeated name compares only its last column.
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
    // The splitter turns a blank line into a row of one empty field.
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
    // Index 1 skips the header row; with no rows at all, begin and end are both 0.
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
