#pragma once

#include <functional>

#include <QValidator>

namespace kelvara::ui {

// Keeps only the characters `keep` accepts in a line edit: any other character, typed or pasted,
// is dropped and the rest of the input stays (a validator that refuses would drop the whole
// paste).
//
//   line->setValidator(new CharacterFilter(isDigitCharacter, line));
class CharacterFilter : public QValidator
{
    Q_OBJECT
public:
    using Keep = std::function<bool(QChar)>;

    explicit CharacterFilter(Keep keep, QObject *parent = nullptr);

    State validate(QString &input, int &position) const override;

private:
    Keep m_keep;
};

} // namespace kelvara::ui
