#pragma once

#include <QObject>

namespace kelvara {

// An integer that tells its listeners when it changes.
class IntNotifier : public QObject
{
    Q_OBJECT
public:
    explicit IntNotifier(int value = 0, QObject *parent = nullptr)
        : QObject(parent)
        , m_value(value)
    {
    }

    int value() const { return m_value; }
    void setValue(int value)
    {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT changed(m_value);
    }

Q_SIGNALS:
    void changed(int value);

private:
    int m_value;
};

} // namespace kelvara
