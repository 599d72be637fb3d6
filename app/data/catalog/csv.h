#pragma once

#include <iterator>
#include <memory>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvara::catalog {

using CsvRow = QStringList;

// Splits comma-separated text into records of fields. Quotes group a field (a doubled
// quote inside stands for one), CR is dropped outside quotes, LF ends a record. Nothing
// is trimmed, and a byte-order mark stays part of the first field.
QList<CsvRow> parseCsv(const QString &text);

// The splitting of parseCsv(), fed one piece of the text at a time (a piece may end
// anywhere, inside quotes too); what it reads goes to the hooks as it is read, so that a
// caller can keep the fields in whatever form suits it.
class CsvSplitter
{
public:
    virtual ~CsvSplitter() = default;

    void feed(QStringView piece);
    // The end of the text: ends the last record unless nothing of it was read.
    void finish();

protected:
    // Text of the field being read; a field may come in several runs.
    virtual void addText(QStringView text) = 0;
    virtual void endField() = 0;
    virtual void endRecord() = 0;

private:
    enum class State { outside, inQuotes, quoteInQuotes };

    void add(QStringView text);

    State m_state = State::outside;
    bool m_fieldHasText = false;
    bool m_recordHasField = false;
};

// The column names of a header row, shared by all records keyed by it.
class CsvHeader
{
public:
    explicit CsvHeader(const CsvRow &names);

    // Each distinct name once, in the order of its first column.
    const QStringList &keys() const { return m_keys; }
    // The column read for a name: the last one of that name. -1 when there is none.
    int column(const QString &name) const { return m_columns.value(name, -1); }
    int width() const { return m_width; }

private:
    QStringList m_keys;
    QHash<QString, int> m_columns;
    int m_width = 0;
};

// One data row keyed by the header's names. A row shorter than the header reads the
// empty text for its missing columns; fields beyond the header are dropped.
class CsvRecord
{
public:
    CsvRecord(std::shared_ptr<const CsvHeader> header, CsvRow fields);

    bool contains(const QString &name) const { return m_header->column(name) >= 0; }
    // The field of the named column; the empty text when the header has no such name.
    QString value(const QString &name) const;
    const QStringList &keys() const { return m_header->keys(); }

    bool operator==(const CsvRecord &other) const;

private:
    std::shared_ptr<const CsvHeader> m_header;
    CsvRow m_fields;
};

// The records of `rows` keyed by its first row, built one at a time while iterated.
// Blank rows (one empty field) are skipped.
class CsvRecords
{
public:
    explicit CsvRecords(QList<CsvRow> rows);

    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CsvRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CsvRecord;

        CsvRecord operator*() const;
        const_iterator &operator++();
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        friend class CsvRecords;
        const_iterator(const CsvRecords *records, qsizetype index);
        void skipBlank();

        const CsvRecords *m_records;
        qsizetype m_index;
    };

    const_iterator begin() const;
    const_iterator end() const;
    QList<CsvRecord> toList() const;
    // The header's names (CsvHeader::keys()); none for text without even a header row.
    QStringList columns() const;

private:
    QList<CsvRow> m_rows;
    std::shared_ptr<const CsvHeader> m_header;
};

inline CsvRecords csvRecords(QList<CsvRow> rows)
{
    return CsvRecords(std::move(rows));
}

} // namespace kelvara::catalog
