/*
 * Helpers for the model tests: they turn fixtures or inline text into XML documents, pick out the
 * elements below an answer's result element, and set user defaults for the length of a scope. Bad
 * input is reported as a test failure without ending the test, so callers still get a document or
 * node, possibly a null one.
 */
#pragma once

#include "ZVModel.h"

#include "foundation/UserDefaults.h"
#include "foundation/XmlDocument.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace modeltest {

// A missing file is reported here, and reading the unopened file then gives empty data.
inline QByteArray fixtureData(const QString &name)
{
    QFile file(zv::test::sourcePath(QStringLiteral("tests/trackmoor/fixtures/") + name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

inline zv::XmlDocument fixture(const QString &name)
{
    zv::Error error;
    zv::XmlDocument document = zv::XmlDocument::fromData(fixtureData(name), &error);
    EXPECT_FALSE(document.isNull()) << error.localizedDescription().toStdString();
    return document;
}

inline zv::XmlDocument xml(const QString &text)
{
    zv::Error error;
    zv::XmlDocument document = zv::XmlDocument::fromData(text.toUtf8(), &error);
    EXPECT_FALSE(document.isNull()) << error.localizedDescription().toStdString();
    return document;
}

// The children of the answer's result element with that name.
inline QList<zv::XmlNode> results(const zv::XmlDocument &document, const QString &name)
{
    return document.rootElement().firstChildElement(QStringLiteral("result")).childElements(name);
}

inline zv::XmlNode firstResult(const zv::XmlDocument &document, const QString &name)
{
    const auto nodes = results(document, name);
    EXPECT_FALSE(nodes.isEmpty()) << "no " << name.toStdString() << " in answer";
    // value(0) gives a default node for an empty list, where at(0) would assert.
    return nodes.value(0);
}

// Sets user defaults for one test and puts the old values back afterwards.
class ScopedDefaults
{
public:
    // A null value in the map means that the key is to have no setting during the test.
    ScopedDefaults(const QVariantMap &values)
    {
        auto &defaults = zv::UserDefaults::standard();
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            // Only a value the user set is saved. A null entry records that there was none, so the
            // destructor removes the key instead of storing a fallback as if it had been set.
            _saved.insert(it.key(), defaults.hasUserValueForKey(it.key())
                                        ? defaults.objectForKey(it.key())
                                        : QVariant());
            if (it.value().isNull())
                defaults.removeObjectForKey(it.key());
            else
                defaults.setObject(it.value(), it.key());
        }
    }
    ~ScopedDefaults()
    {
        // Scopes that set the same key must end in reverse order, as local variables do; each puts
        // back what it found.
        auto &defaults = zv::UserDefaults::standard();
        for (auto it = _saved.constBegin(); it != _saved.constEnd(); ++it) {
            if (it.value().isNull())
                defaults.removeObjectForKey(it.key());
            else
                defaults.setObject(it.value(), it.key());
        }
    }

private:
    QVariantMap _saved;
};

} // namespace modeltest
