/*
 * Reads a shipped translation file from the program's resource bundle and flattens its nested JSON
 * objects into one table keyed by dotted paths, so that a test can compare the words a page shows
 * with the shipped text for a key.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <string>

#include "services/support/qt_resource_asset_bundle.h"

namespace ferrolin::test {

// Every text of a shipped translation file by its dotted key.
inline QHash<QString, QString> shippedTexts(const QString& locale)
{
    const std::string text
        = QtResourceAssetBundle().loadString("assets/translations/" + locale.toStdString() + ".json");
    QHash<QString, QString> texts;
    std::function<void(const QJsonObject&, const QString&)> flatten
        = [&](const QJsonObject& object, const QString& prefix) {
              for (auto it = object.begin(); it != object.end(); ++it) {
                  // Keys join with a dot at each level: {"apps": {"title": "T"}} gives
                  // "apps.title" mapped to "T".
                  const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
                  if (it->isObject()) {
                      // The lambda is held in a std::function so that it can call itself for each
                      // nested object.
                      flatten(it->toObject(), key);
                  } else {
                      texts.insert(key, it->toString());
                  }
              }
          };
    // Text that does not parse as JSON gives an empty document, so the table comes back empty
    // rather than failing.
    flatten(QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(), {});
    return texts;
}

}  // namespace ferrolin::test
