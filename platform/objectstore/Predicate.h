#pragma once

#include "foundation/Error.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace zv {

class EntityDescription;

// One side of a comparison: a constant, a substitution variable ($NAME) or the key of
// an attribute of the fetched entity.
class Expression
{
public:
    enum class Kind { Constant, Variable, Key };

    static Expression constant(const QVariant &value) { return {Kind::Constant, value, {}}; }
    static Expression variable(const QString &name) { return {Kind::Variable, {}, name}; }
    static Expression key(const QString &name) { return {Kind::Key, {}, name}; }

    Kind kind() const { return _kind; }
    const QVariant &constantValue() const { return _value; }
    const QString &name() const { return _name; }
    QString description() const;

private:
    Expression(Kind kind, QVariant value, QString name)
        : _kind(kind)
        , _value(std::move(value))
        , _name(std::move(name))
    {}

    Kind _kind;
    QVariant _value;
    QString _name;
};

// A predicate tree: comparisons joined by AND, OR and NOT. The same tree compiles to
// SQL (names from the model, every value a bound parameter) and evaluates in memory on
// an object's current values, with the same answers: equality treats null as a value
// (null == null holds, null != "x" holds), an ordering comparison with a null side is
// false, text compares by its UTF-8 bytes.
class Predicate
{
public:
    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

    // The predicate that holds for every object.
    Predicate();

    static Predicate truePredicate() { return Predicate(); }
    static Predicate comparison(const Expression &lhs, Operator op, const Expression &rhs);
    // key <op> value, the common case.
    static Predicate compare(const QString &key, Operator op, const QVariant &value);
    // key <op> $variable.
    static Predicate compareToVariable(const QString &key, Operator op, const QString &variable);
    static Predicate andPredicate(const QList<Predicate> &subpredicates);
    static Predicate orPredicate(const QList<Predicate> &subpredicates);
    static Predicate notPredicate(const Predicate &subpredicate);

    bool isTrue() const;
    // The names of the substitution variables used.
    QStringList variableNames() const;
    // The predicate with every variable replaced by its value; a variable missing from
    // the map fails with an error.
    Predicate withSubstitutionVariables(const QVariantMap &variables, Error *error = nullptr) const;
    // The same, each variable taken from variables, else from defaults (no merged map made),
    // then checked against the entity as validate() does. The values it binds are kept with
    // it: compiling it for that entity (validatedSql) does not walk the tree again. A null
    // predicate and the error when a variable has no value or the check fails.
    Predicate withSubstitutionVariables(const QVariantMap &variables, const QVariantMap &defaults,
                                        const EntityDescription &entity,
                                        Error *error = nullptr) const;

    // Checks keys and value types against the entity: unknown keys, variables left in
    // and values that do not fit the attribute fail.
    bool validate(const EntityDescription &entity, Error *error = nullptr) const;

    // SQL for a WHERE clause; the values to bind are appended to bindings in order.
    // The predicate must be valid for the entity.
    QString sql(const EntityDescription &entity, QVariantList &bindings) const;
    // The same for a predicate not validated yet: checks it as validate() does while it
    // gathers the bindings (one walk over the tree); a null text and the error when invalid.
    QString validatedSql(const EntityDescription &entity, QVariantList &bindings,
                         Error *error) const;

    // Evaluates on stored values (see storageValue) given by storedValue(key).
    using ValueSource = std::function<QVariant(const QString &key)>;
    bool evaluate(const EntityDescription &entity, const ValueSource &storedValue) const;

    // Readable form, for logs: (identifier == 5 AND user == $USER).
    QString description() const;

    struct Node;

private:
    // The WHERE text alone (it depends on the tree's shape, not on its values) and the
    // values it binds, in the order of its parameters.
    QString sqlText() const;
    const QString &cachedSqlText() const;
    void appendBindings(const EntityDescription &entity, QVariantList &bindings) const;
    // appendBindings() that also checks what validate() checks.
    bool appendValidBindings(const EntityDescription &entity, QVariantList &bindings,
                             Error *error) const;
    static bool anyVariables(const QList<Predicate> &predicates);
    Predicate substituted(const QVariantMap &variables, const QVariantMap *defaults,
                          Error *error) const;
    // The tree a deferred substitution stands for (made on first use); this predicate itself
    // for any other.
    const Predicate &resolved() const;
    // appendValidBindings() on the tree substitution would make, read from the template with
    // the variables looked up in place; false on a missing variable or a failed check (no
    // error: the caller substitutes and checks again for it).
    bool appendSubstitutedBindings(const QVariantMap &variables, const QVariantMap *defaults,
                                   const EntityDescription &entity, QVariantList &bindings) const;
    // The substituted tree's root, always made afresh (so that it can take its checked
    // bindings before it is shared); null and the error on a missing variable.
    std::shared_ptr<Node> substitutedRoot(const QVariantMap &variables, const QVariantMap *defaults,
                                          Error *error) const;

    explicit Predicate(std::shared_ptr<const Node> node)
        : _node(std::move(node))
    {}
    std::shared_ptr<const Node> _node; // null for TRUE
};

// Sort order by one attribute key.
struct FetchSortDescriptor
{
    QString key;
    bool ascending = true;
};

} // namespace zv
