/*
 * Uses names in several ways: an action through its declared constant, and others as literals in
 * three different string forms.
 */
#include "FixtureActions.h"

void uses(zv::Responder *target)
{
    target->performAction(zv::actions::play, nullptr); // through the declaration
    target->performAction(QStringLiteral("play:"), nullptr);
    zv::ResponderChain::sendAction(QLatin1String("plya:"), nullptr);
    zv::NotificationCenter::defaultCenter().post(u"fixtureDidChangeNotification");
    zv::UserDefaults::standard().addObserver(QStringLiteral("someKey"), nullptr);
}
