/*
 * Turns a controller's UserText into a localized QString: its name/value pairs become named
 * arguments, and its key is looked up through Localization::trKey.
 */
#include "ui/connections/user_text_translation.h"

#include "models/user_text.h"
#include "utils/localization.h"

namespace ferrolin {

QString translateUserText(const Localization& localization, const UserText& text)
{
    Localization::NamedArgs args;
    for (const auto& [name, value] : text.args) {
        args.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    return localization.trKey(QString::fromStdString(text.key), args);
}

}  // namespace ferrolin
