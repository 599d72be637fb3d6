/*
 * Filters a line edit's text through a predicate: rejected characters are removed instead of the
 * whole edit being refused, and the cursor moves back once for each removed character that stood
 * before it.
 */
#include "ui/shared/character_filter.h"

namespace kelvara::ui {

CharacterFilter::CharacterFilter(Keep keep, QObject *parent)
    : QValidator(parent)
    , m_keep(std::move(keep))
{
}

QValidator::State CharacterFilter::validate(QString &input, int &position) const
{
    QString kept;
    kept.reserve(input.size());
    int cursor = position;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (m_keep(input[i]))
            kept.append(input[i]);
        else if (i < position)
            --cursor;
    }
    input = kept;
    position = cursor;
    return Acceptable;
}

} // namespace kelvara::ui
