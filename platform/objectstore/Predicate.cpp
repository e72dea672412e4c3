/*
 * Builds condition trees over the attributes of an entity and uses them in two ways: as SQL text
 * with "?" parameters and a list of bindings, or evaluated in memory against stored values. A tree
 * may hold named variables, and substitution turns such a template into a tree with values. The
 * text depends only on the shape, keys and operators, so a template and its substitutions share
 * one cached copy, while the bindings are gathered anew for each set of values. Substitution
 * against an entity also checks the values and keeps the bindings, so validatedSql() can answer
 * without walking the tree. A predicate without a node is true everywhere, and methods that follow
 * the node have to allow for that.
 */
#include "Predicate.h"

#include "EntityDescription.h"
#include "ManagedObjectModel.h"
#include "foundation/ErrorDomains.h"

#include <QDateTime>

#include <mutex>

namespace zv {

namespace {

// The SQL text of a tree, made once and shared by a template and every tree substituted
// from it (substitution changes values, never the text).
struct SqlTextCache
{
    // Guards both fields below. They are filled in cachedSqlText(), so reading them before that
    // call would give an empty text and a count of 0.
    std::once_flag once;
    QString text;
    qsizetype parameters = 0; // the text's "?"s: the bindings it takes
};

} // namespace

// One node of a tree, shared between predicates. After a Predicate with it has been handed out,
// only the parts guarded by a once_flag may still change: the SQL cache and the expansion of a
// deferred node.
struct Predicate::Node
{
    // Deferred: a template's substitution whose tree is made only when needed (see resolved()).
    enum class Kind { Comparison, And, Or, Not, Deferred };
    // Used by the factory methods: the node gets a text cache of its own, because its shape is
    // new.
    Node() = default;
    // Used for substitution: the node takes over the template's text cache. hasVariables stays
    // false, which is right because the caller has replaced every variable or, for a deferred
    // node, found a value for each.
    Node(std::shared_ptr<SqlTextCache> text, Kind kind, const Expression &lhs, Operator op,
         const Expression &rhs, QList<Predicate> children)
        : sqlText(std::move(text))
        , kind(kind)
        , lhs(lhs)
        , op(op)
        , rhs(rhs)
        , children(std::move(children))
    {}
    std::shared_ptr<SqlTextCache> sqlText = std::make_shared<SqlTextCache>();
    // The kind decides which fields count: lhs, op and rhs for a comparison, children for And, Or
    // and Not, the deferred fields for Deferred.
    Kind kind = Kind::Comparison;
    Expression lhs = Expression::constant({});
    Operator op = Operator::Equal;
    Expression rhs = Expression::constant({});
    QList<Predicate> children;
    // Whether a variable is left anywhere in the tree (set when the node is made).
    bool hasVariables = false;
    // The root of a tree made by substitution and checked for one entity, set before the tree
    // is shared: that entity (and its attribute list, so that another entity later at the same
    // address does not match) and the values the tree binds for it.
    const EntityDescription *checkedEntity = nullptr;
    // This pointer and checkedEntity are only compared with those of the entity passed in, not
    // followed, so they do no harm if the entity is gone.
    const AttributeDescription *checkedAttributes = nullptr;
    QVariantList checkedBindings;
    // A deferred substitution: the template, the values of its variables, and the substituted
    // tree, made on first use.
    Predicate deferredTemplate;
    QVariantMap deferredVariables;
    QVariantMap deferredDefaults;
    // Mutable because resolved() fills in the expansion through a const node. The flag lets
    // several threads ask for it at once and still have one tree made.
    mutable std::once_flag expandOnce;
    mutable Predicate expanded;
};

namespace {

QString operatorText(Predicate::Operator op)
{
    switch (op) {
    case Predicate::Operator::Equal:
        return QStringLiteral("==");
    case Predicate::Operator::NotEqual:
        return QStringLiteral("!=");
    case Predicate::Operator::Less:
        return QStringLiteral("<");
    case Predicate::Operator::LessOrEqual:
        return QStringLiteral("<=");
    case Predicate::Operator::Greater:
        return QStringLiteral(">");
    case Predicate::Operator::GreaterOrEqual:
        return QStringLiteral(">=");
    }
    return QString();
}

// IS and IS NOT treat NULL as a value: NULL IS NULL gives 1, whereas NULL = NULL gives NULL and
// selects no row. The ordering operators are spelled the same in SQL as in operatorText().
QString sqlOperator(Predicate::Operator op)
{
    switch (op) {
    case Predicate::Operator::Equal:
        return QStringLiteral("IS");
    case Predicate::Operator::NotEqual:
        return QStringLiteral("IS NOT");
    default:
        return operatorText(op);
    }
}

Error predicateError(const QString &text)
{
    return Error::withDescription(kCocoaErrorDomain, ObjectStoreError::Fetch, text);
}

// The stored form of a constant: coerced to the attribute it is compared with, else in
// the natural stored form of its type.
QVariant storedConstant(const QVariant &value, const AttributeDescription *attribute, bool *ok)
{
    // The attribute's type wins over the type of the value, so that a constant is compared in the
    // form in which the column is stored. ok may be null when the caller does not care about a
    // failure.
    if (attribute)
        return storageValue(attribute->type, value, ok);
    // Set before the branches, since those that return directly have nothing that can fail and
    // would otherwise leave ok untouched.
    if (ok)
        *ok = true;
    // An invalid QVariant stands for NULL, whatever type the null value had.
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (value.metaType().id()) {
    // There is no separate stored form for truth values here: true becomes 1 and false becomes 0.
    case QMetaType::Bool:
        return QVariant(qint64(value.toBool() ? 1 : 0));
    case QMetaType::QDateTime:
        return storageValue(AttributeType::Date, value, ok);
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Double:
        return value;
    // Widened so that both floating types are stored as a double; 0.5f becomes 0.5.
    case QMetaType::Float:
        return QVariant(value.toDouble());
    // The remaining types, such as int, are taken as 64-bit integers, and a value that does not
    // convert is reported through ok.
    default:
        return storageValue(AttributeType::Integer64, value, ok);
    }
}

// Tells storedConstant() what a constant is compared with. Null, for a constant or variable on the
// other side, means the natural form of the value's type.
const AttributeDescription *otherSideAttribute(const EntityDescription &entity,
                                               const Expression &other)
{
    if (other.kind() == Expression::Kind::Key)
        return entity.attribute(other.name());
    return nullptr;
}

} // namespace

namespace {

// A node of a substituted tree: the template's node with its sides or children replaced, sharing
// the template's SQL text (substitution changes values, never the text).
std::shared_ptr<Predicate::Node> substitutedPredicateNode(const Predicate::Node &from,
                                                          const Expression &lhs,
                                                          const Expression &rhs,
                                                          QList<Predicate> children)
{
    // Sharing from.sqlText is correct because sqlText() writes "?" for a variable and for a
    // constant alike. The template age > $min and its substitution with 18 both read
    // COALESCE("age" > ?, 0).
    auto node = std::make_shared<Predicate::Node>(from.sqlText, from.kind, lhs, from.op, rhs,
                                                  std::move(children));
    return node;
}

} // namespace

// Readable text, used here in error messages. It is not SQL: values appear in it directly, and a
// variable is marked with a dollar sign.
QString Expression::description() const
{
    switch (_kind) {
    case Kind::Constant:
        if (_value.isNull())
            return QStringLiteral("nil");
        if (_value.metaType().id() == QMetaType::QString)
            return QLatin1Char('"') + _value.toString() + QLatin1Char('"');
        if (_value.metaType().id() == QMetaType::QDateTime)
            return _value.toDateTime().toString(Qt::ISODate);
        return _value.toString();
    case Kind::Variable:
        return QLatin1Char('$') + _name;
    case Kind::Key:
        return _name;
    }
    return QString();
}

// Leaves the node null, which is the predicate that is true for everything.
Predicate::Predicate() = default;

// Looking one level down is enough, because each child's flag already covers its whole subtree. A
// child without a node has no variables.
bool Predicate::anyVariables(const QList<Predicate> &predicates)
{
    for (const Predicate &predicate : predicates)
        if (predicate._node && predicate._node->hasVariables)
            return true;
    return false;
}

// No entity is known yet, so neither the keys nor the fit of the values is checked here. That
// happens in validate(), validatedSql() or the substitution that takes an entity.
Predicate Predicate::comparison(const Expression &lhs, Operator op, const Expression &rhs)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Comparison;
    node->lhs = lhs;
    node->op = op;
    node->rhs = rhs;
    node->hasVariables
        = lhs.kind() == Expression::Kind::Variable || rhs.kind() == Expression::Kind::Variable;
    return Predicate(node);
}

// A null value is allowed: with Equal it gives ("key" IS ?) with NULL bound, which finds the rows
// without a value.
Predicate Predicate::compare(const QString &key, Operator op, const QVariant &value)
{
    return comparison(Expression::key(key), op, Expression::constant(value));
}

// The variable is named without the dollar sign, which description() adds, and it must match the
// key in the substitution map exactly.
Predicate Predicate::compareToVariable(const QString &key, Operator op, const QString &variable)
{
    return comparison(Expression::key(key), op, Expression::variable(variable));
}

// An empty list gives a predicate that is true, in SQL as "1" and in evaluate() alike.
Predicate Predicate::andPredicate(const QList<Predicate> &subpredicates)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::And;
    node->children = subpredicates;
    node->hasVariables = anyVariables(subpredicates);
    return Predicate(node);
}

// An empty list gives a predicate that is false, in SQL as "0", the opposite of andPredicate().
Predicate Predicate::orPredicate(const QList<Predicate> &subpredicates)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Or;
    node->children = subpredicates;
    node->hasVariables = anyVariables(subpredicates);
    return Predicate(node);
}

Predicate Predicate::notPredicate(const Predicate &subpredicate)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Not;
    // Exactly one child, the rule that the checking methods insist on for Not. The child may
    // itself have no node; the text is then (NOT 1).
    node->children = {subpredicate};
    node->hasVariables = anyVariables(node->children);
    return Predicate(node);
}

// Tests for the missing node only. An And without children also matches everything but is not
// reported here.
bool Predicate::isTrue() const
{
    return !_node;
}

// Gives each name once, in the order of first appearance from left to right.
QStringList Predicate::variableNames() const
{
    QStringList names;
    if (!_node)
        return names;
    // A deferred node holds no sides or children of its own, so the real tree has to be made to be
    // searched.
    if (_node->kind == Node::Kind::Deferred)
        return resolved().variableNames();
    if (_node->kind == Node::Kind::Comparison) {
        for (const Expression *e : {&_node->lhs, &_node->rhs})
            if (e->kind() == Expression::Kind::Variable && !names.contains(e->name()))
                names.append(e->name());
        return names;
    }
    for (const Predicate &child : _node->children)
        for (const QString &name : child.variableNames())
            if (!names.contains(name))
                names.append(name);
    return names;
}

// On failure the result has no node and so looks like the predicate that is true; only the error
// tells the two apart. Keys and value types are not checked, as no entity is given.
Predicate Predicate::withSubstitutionVariables(const QVariantMap &variables, Error *error) const
{
    return substituted(variables, nullptr, error);
}

// Substitutes and checks for one entity in one go. A first pass gathers the bindings without
// making a tree; if it fails for whatever reason, the slower pass repeats the work to find out the
// error. As above, a failure returns a predicate without a node.
Predicate Predicate::withSubstitutionVariables(const QVariantMap &variables,
                                               const QVariantMap &defaults,
                                               const EntityDescription &entity, Error *error) const
{
    if (!_node)
        return *this;
    // Starts from the real tree, since a deferred node has no sides or children to gather bindings
    // from.
    if (_node->kind == Node::Kind::Deferred)
        return resolved().withSubstitutionVariables(variables, defaults, entity, error);
    // The common case, every variable given and every check passed: the bindings are gathered
    // from the template with the values looked up in place, and the tree is made only if
    // something other than its SQL needs it.
    cachedSqlText(); // counts the parameters, shared with every tree made from this one
    const qsizetype parameters = _node->sqlText->parameters;
    QVariantList gathered;
    gathered.reserve(parameters);
    // Failure may leave some bindings in gathered, which is why the second pass below starts a new
    // list.
    if (appendSubstitutedBindings(variables, &defaults, entity, gathered)) {
        auto node
            = std::make_shared<Node>(_node->sqlText, Node::Kind::Deferred, Expression::constant({}),
                                     Operator::Equal, Expression::constant({}), QList<Predicate>());
        // The template and both maps are kept so that resolved() can later make the same tree that
        // the bindings were gathered for.
        node->deferredTemplate = *this;
        node->deferredVariables = variables;
        node->deferredDefaults = defaults;
        node->checkedEntity = &entity;
        node->checkedAttributes = entity.attributes().constData();
        node->checkedBindings = std::move(gathered);
        return Predicate(std::move(node));
    }
    // Otherwise substitution, then the checks, for their errors.
    Error substitutionError;
    // Takes the root as a writable node not yet shared. substituted() would not do, as it returns
    // the template itself when there are no variables, and the checked fields would then be
    // written into a shared node.
    std::shared_ptr<Node> root = substitutedRoot(variables, &defaults, &substitutionError);
    if (!root) {
        if (error)
            *error = substitutionError;
        return Predicate();
    }
    // Shares the node with root, so the fields set through root below are seen through checked as
    // well.
    Predicate checked(root);
    QVariantList bindings;
    bindings.reserve(parameters);
    if (!checked.appendValidBindings(entity, bindings, error))
        return Predicate();
    root->checkedEntity = &entity;
    root->checkedAttributes = entity.attributes().constData();
    root->checkedBindings = std::move(bindings);
    return checked;
}

Predicate Predicate::substituted(const QVariantMap &variables, const QVariantMap *defaults,
                                 Error *error) const
{
    // A subtree without variables stays as it is (shared, not copied).
    if (!_node || !_node->hasVariables)
        return *this;
    std::shared_ptr<Node> node = substitutedRoot(variables, defaults, error);
    return node ? Predicate(std::move(node)) : Predicate();
}

// Needs a node; callers test for it. Always makes a new root, and returns null on failure, with
// the error set if one was asked for.
std::shared_ptr<Predicate::Node> Predicate::substitutedRoot(const QVariantMap &variables,
                                                            const QVariantMap *defaults,
                                                            Error *error) const
{
    // Only the root is copied here; the children stay shared with the template.
    if (!_node->hasVariables)
        return substitutedPredicateNode(*_node, _node->lhs, _node->rhs, _node->children);
    if (_node->kind == Node::Kind::Comparison) {
        auto substitute = [&](const Expression &e, bool *ok) {
            if (e.kind() != Expression::Kind::Variable)
                return e;
            // A given value comes before a default, even when it is null: with n given as null and
            // a default of 5, the comparison uses null.
            auto found = variables.constFind(e.name());
            if (found != variables.constEnd())
                return Expression::constant(found.value());
            if (defaults) {
                found = defaults->constFind(e.name());
                if (found != defaults->constEnd())
                    return Expression::constant(found.value());
            }
            *ok = false;
            return e;
        };
        bool ok = true;
        const Expression lhs = substitute(_node->lhs, &ok);
        const Expression rhs = substitute(_node->rhs, &ok);
        if (!ok) {
            if (error)
                *error = predicateError(
                    QStringLiteral("No value for a substitution variable of the predicate %1")
                        .arg(description()));
            return nullptr;
        }
        return substitutedPredicateNode(*_node, lhs, rhs, {});
    }
    QList<Predicate> children;
    children.reserve(_node->children.size());
    for (const Predicate &child : _node->children) {
        // A local error is needed because the caller may pass none, and because the returned child
        // cannot show a failure: one without a node is also a valid result.
        Error childError;
        children.append(child.substituted(variables, defaults, &childError));
        if (childError) {
            if (error)
                *error = childError;
            return nullptr;
        }
    }
    return substitutedPredicateNode(*_node, _node->lhs, _node->rhs, std::move(children));
}

// Gives the tree to work on: the predicate itself, or the expansion of a deferred node. The
// reference points into the node, so it must not outlive the predicates that hold it.
const Predicate &Predicate::resolved() const
{
    if (!_node || _node->kind != Node::Kind::Deferred)
        return *this;
    const Node &node = *_node;
    std::call_once(node.expandOnce, [&node] {
        // No error is asked for, because a deferred node is made only after
        // appendSubstitutedBindings() has found a value for every variable.
        node.expanded = node.deferredTemplate.substituted(node.deferredVariables,
                                                          &node.deferredDefaults, nullptr);
    });
    return node.expanded;
}

// Does the work of substitution followed by appendValidBindings() without making nodes. It returns
// false without a reason and may have appended some bindings by then, so the caller must discard
// the list. Its checks must stay in step with appendValidBindings(), or a deferred tree would pass
// with bindings that the other path refuses.
bool Predicate::appendSubstitutedBindings(const QVariantMap &variables, const QVariantMap *defaults,
                                          const EntityDescription &entity,
                                          QVariantList &bindings) const
{
    if (!_node)
        return true;
    // Nothing to look up below this point, so the ordinary check does for the whole subtree.
    if (!_node->hasVariables)
        return appendValidBindings(entity, bindings, nullptr);
    if (_node->kind != Node::Kind::Comparison) {
        if (_node->kind == Node::Kind::Not && _node->children.size() != 1)
            return false;
        for (const Predicate &child : _node->children)
            if (!child.appendSubstitutedBindings(variables, defaults, entity, bindings))
                return false;
        return true;
    }
    // The checks of appendValidBindings() on the comparison as substitution would make it.
    const Expression *sides[2] = {&_node->lhs, &_node->rhs};
    const AttributeDescription *attributes[2] = {nullptr, nullptr};
    // Pointers into the maps or the template's constants, which avoids copying the values; both
    // outlive this call.
    const QVariant *values[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        const Expression &e = *sides[i];
        switch (e.kind()) {
        case Expression::Kind::Variable: {
            auto found = variables.constFind(e.name());
            if (found == variables.constEnd()) {
                if (!defaults)
                    return false;
                found = defaults->constFind(e.name());
                if (found == defaults->constEnd())
                    return false;
            }
            values[i] = &found.value();
            break;
        }
        case Expression::Kind::Key:
            attributes[i] = entity.attribute(e.name());
            // The key must name an attribute of the entity, and one of a type that can be
            // compared.
            if (!attributes[i] || attributes[i]->type == AttributeType::Transformable)
                return false;
            break;
        case Expression::Kind::Constant:
            values[i] = &e.constantValue();
            break;
        }
    }
    // A second loop, because a value may stand to the left of the key that decides its form. In
    // $min < age, the attribute of age is known only after both sides have been visited.
    QVariant constants[2];
    for (int i = 0; i < 2; ++i) {
        if (!values[i])
            continue;
        const Expression &other = *sides[1 - i];
        const AttributeDescription *otherAttribute
            = other.kind() == Expression::Kind::Key ? attributes[1 - i] : nullptr;
        bool ok = true;
        constants[i] = storedConstant(*values[i], otherAttribute, &ok);
        if (!ok)
            return false;
    }
    // Left before right, the order of the "?"s in the text. For $lo < $hi the list receives lo,
    // then hi.
    for (int i = 0; i < 2; ++i)
        if (values[i])
            bindings.append(std::move(constants[i]));
    return true;
}

bool Predicate::validate(const EntityDescription &entity, Error *error) const
{
    if (!_node)
        return true;
    // The checks of validatedSql(), its bindings gathered into a list thrown away.
    QVariantList scratch;
    return appendValidBindings(entity, scratch, error);
}

// The unchecked way to the text: bindings are appended as they come out, and nothing is reported.
// Callers that need errors use validatedSql().
QString Predicate::sql(const EntityDescription &entity, QVariantList &bindings) const
{
    if (!_node)
        return QStringLiteral("1");
    appendBindings(entity, bindings);
    return cachedSqlText();
}

// Appends to bindings, so several predicates can fill one list. An empty text means failure, and
// the list may then already hold values of comparisons that came before the failing one.
QString Predicate::validatedSql(const EntityDescription &entity, QVariantList &bindings,
                                Error *error) const
{
    if (!_node)
        return QStringLiteral("1");
    // Comes first because it also counts the parameters used in the reserve() below.
    const QString &text = cachedSqlText();
    // Holds only for the entity the tree was checked against. For a deferred node this is the path
    // that spares making the tree; with another entity, the values are checked and coerced again.
    if (_node->checkedEntity == &entity
        && _node->checkedAttributes == entity.attributes().constData()) {
        // Checked when it was made: its bindings are known.
        if (bindings.isEmpty())
            bindings = _node->checkedBindings;
        else
            bindings.append(_node->checkedBindings);
        return text;
    }
    bindings.reserve(bindings.size() + _node->sqlText->parameters);
    if (!appendValidBindings(entity, bindings, error))
        return QString();
    return text;
}

// Needs a node. For a substituted tree the text is usually there already, since the template's
// cache is the same object.
const QString &Predicate::cachedSqlText() const
{
    SqlTextCache &cache = *_node->sqlText;
    std::call_once(cache.once, [&] {
        cache.text = sqlText();
        // The count serves to reserve space in binding lists; nothing relies on it for
        // correctness.
        cache.parameters = cache.text.count(QLatin1Char('?'));
    });
    return cache.text;
}

// Checks the tree and gathers its bindings in a single walk. It needs a node, which callers make
// sure of, and stops at the first problem.
bool Predicate::appendValidBindings(const EntityDescription &entity, QVariantList &bindings,
                                    Error *error) const
{
    if (_node->kind == Node::Kind::Deferred)
        return resolved().isTrue() || resolved().appendValidBindings(entity, bindings, error);
    if (_node->kind != Node::Kind::Comparison) {
        if (_node->kind == Node::Kind::Not && _node->children.size() != 1) {
            if (error)
                *error = predicateError(QStringLiteral("NOT takes one predicate"));
            return false;
        }
        // A child without a node is skipped: its text is "1", which takes no binding.
        for (const Predicate &child : _node->children)
            if (child._node && !child.appendValidBindings(entity, bindings, error))
                return false;
        return true;
    }
    // Both sides are checked before either binds, in the order validate() checks them.
    const Expression *sides[2] = {&_node->lhs, &_node->rhs};
    const AttributeDescription *attributes[2] = {nullptr, nullptr};
    QVariant constants[2];
    for (int i = 0; i < 2; ++i) {
        const Expression &e = *sides[i];
        const Expression &other = *sides[1 - i];
        switch (e.kind()) {
        case Expression::Kind::Variable:
            if (error)
                *error = predicateError(QStringLiteral("Unsubstituted variable $%1 in %2")
                                            .arg(e.name(), description()));
            return false;
        case Expression::Kind::Key: {
            attributes[i] = entity.attribute(e.name());
            if (!attributes[i] || attributes[i]->type == AttributeType::Transformable) {
                if (error)
                    *error = predicateError(QStringLiteral("Key %1 is no comparable attribute "
                                                           "of %2")
                                                .arg(e.name(), entity.name()));
                return false;
            }
            break;
        }
        case Expression::Kind::Constant: {
            bool ok = true;
            // On the first pass the right side has not been looked up yet, so the entity is asked
            // directly. If that key is unknown, the constant takes its natural form for now and
            // the next pass reports the key.
            const AttributeDescription *otherAttribute = nullptr;
            if (other.kind() == Expression::Kind::Key)
                otherAttribute
                    = attributes[1 - i] ? attributes[1 - i] : entity.attribute(other.name());
            constants[i] = storedConstant(e.constantValue(), otherAttribute, &ok);
            if (!ok) {
                if (error)
                    *error = predicateError(QStringLiteral("Value %1 does not fit in %2")
                                                .arg(e.description(), description()));
                return false;
            }
            break;
        }
        }
    }
    // Appended only after both sides have passed, so a failing comparison adds nothing itself.
    for (int i = 0; i < 2; ++i)
        if (sides[i]->kind() == Expression::Kind::Constant)
            bindings.append(std::move(constants[i]));
    return true;
}

// Builds the text afresh from the whole subtree without using the children's caches. For age >= 18
// AND name == "Bo" it gives (COALESCE("age" >= ?, 0) AND ("name" IS ?)), with 18 and "Bo" left to
// the bindings.
QString Predicate::sqlText() const
{
    if (!_node)
        return QStringLiteral("1");
    switch (_node->kind) {
    case Node::Kind::Deferred:
        return resolved().sqlText();
    case Node::Kind::Comparison: {
        auto side = [&](const Expression &e) -> QString {
            if (e.kind() == Expression::Kind::Key)
                return QLatin1Char('"') + e.name() + QLatin1Char('"');
            return QStringLiteral("?");
        };
        const QString text = side(_node->lhs) + QLatin1Char(' ') + sqlOperator(_node->op)
                             + QLatin1Char(' ') + side(_node->rhs);
        // IS and IS NOT yield 0 or 1 even for NULL, so they need no COALESCE.
        if (_node->op == Operator::Equal || _node->op == Operator::NotEqual)
            return QLatin1Char('(') + text + QLatin1Char(')');
        // An ordering comparison with NULL is false, also under NOT.
        return QStringLiteral("COALESCE(") + text + QStringLiteral(", 0)");
    }
    case Node::Kind::And:
    case Node::Kind::Or: {
        // Joining no parts would give "()", which is not valid SQL, so the empty cases get their
        // constant.
        if (_node->children.isEmpty())
            return _node->kind == Node::Kind::And ? QStringLiteral("1") : QStringLiteral("0");
        QStringList parts;
        for (const Predicate &child : _node->children)
            parts.append(child.sqlText());
        const QString joiner
            = _node->kind == Node::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        return QLatin1Char('(') + parts.join(joiner) + QLatin1Char(')');
    }
    case Node::Kind::Not:
        return QStringLiteral("(NOT ") + _node->children.value(0).sqlText() + QLatin1Char(')');
    }
    return QStringLiteral("0");
}

// Must visit the tree in the same order as sqlText() and append one value for each "?" there;
// otherwise values would land on the wrong parameters.
void Predicate::appendBindings(const EntityDescription &entity, QVariantList &bindings) const
{
    if (!_node)
        return;
    if (_node->kind == Node::Kind::Deferred) {
        resolved().appendBindings(entity, bindings);
        return;
    }
    if (_node->kind == Node::Kind::Comparison) {
        if (_node->lhs.kind() != Expression::Kind::Key)
            bindings.append(storedConstant(_node->lhs.constantValue(),
                                           otherSideAttribute(entity, _node->rhs), nullptr));
        if (_node->rhs.kind() != Expression::Kind::Key)
            bindings.append(storedConstant(_node->rhs.constantValue(),
                                           otherSideAttribute(entity, _node->lhs), nullptr));
        return;
    }
    if (_node->kind == Node::Kind::Not) {
        _node->children.value(0).appendBindings(entity, bindings);
        return;
    }
    for (const Predicate &child : _node->children)
        child.appendBindings(entity, bindings);
}

// The in-memory counterpart of the SQL. storedValue supplies the entity's values by key in their
// stored form, and constants are brought to the same form before comparing.
bool Predicate::evaluate(const EntityDescription &entity, const ValueSource &storedValue) const
{
    if (!_node)
        return true;
    switch (_node->kind) {
    case Node::Kind::Deferred:
        return resolved().evaluate(entity, storedValue);
    case Node::Kind::Comparison: {
        auto value = [&](const Expression &e, const Expression &other) -> QVariant {
            if (e.kind() == Expression::Kind::Key)
                return storedValue(e.name());
            return storedConstant(e.constantValue(), otherSideAttribute(entity, other), nullptr);
        };
        const QVariant a = value(_node->lhs, _node->rhs);
        const QVariant b = value(_node->rhs, _node->lhs);
        const int c = compareStoredValues(a, b);
        // Equality is decided before the test for null, as IS does in SQL.
        switch (_node->op) {
        case Operator::Equal:
            return c == 0;
        case Operator::NotEqual:
            return c != 0;
        default:
            break;
        }
        // Matches COALESCE(..., 0) in the text. With age null, age < 18 is false here, so NOT age
        // < 18 is true, and the SQL gives 0 and then 1 likewise.
        if (a.isNull() || b.isNull())
            return false;
        switch (_node->op) {
        case Operator::Less:
            return c < 0;
        case Operator::LessOrEqual:
            return c <= 0;
        case Operator::Greater:
            return c > 0;
        case Operator::GreaterOrEqual:
            return c >= 0;
        default:
            return false;
        }
    }
    case Node::Kind::And:
        for (const Predicate &child : _node->children)
            if (!child.evaluate(entity, storedValue))
                return false;
        return true;
    case Node::Kind::Or:
        for (const Predicate &child : _node->children)
            if (child.evaluate(entity, storedValue))
                return true;
        return false;
    case Node::Kind::Not:
        return !_node->children.value(0).evaluate(entity, storedValue);
    }
    return false;
}

// For a deferred node this makes the whole tree, which the SQL path otherwise avoids.
QString Predicate::description() const
{
    if (!_node)
        return QStringLiteral("TRUEPREDICATE");
    switch (_node->kind) {
    case Node::Kind::Deferred:
        return resolved().description();
    case Node::Kind::Comparison:
        return _node->lhs.description() + QLatin1Char(' ') + operatorText(_node->op)
               + QLatin1Char(' ') + _node->rhs.description();
    case Node::Kind::And:
    case Node::Kind::Or: {
        QStringList parts;
        for (const Predicate &child : _node->children)
            parts.append(child.description());
        return QLatin1Char('(')
               + parts.join(_node->kind == Node::Kind::And ? QStringLiteral(" AND ")
                                                           : QStringLiteral(" OR "))
               + QLatin1Char(')');
    }
    case Node::Kind::Not:
        return QStringLiteral("NOT ") + _node->children.value(0).description();
    }
    return QString();
}

} // namespace zv
