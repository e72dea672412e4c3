#pragma once

#include "Operation.h"
#include "OperationQueue.h"

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zv {

namespace detail {

// The operation that queue dispatch adds: it owns what it calls (a receiver with its method,
// or a function) and the values until the call has returned, or until it is dropped unrun,
// and then lets go of them at once.
template<typename Call, typename... Stored>
class DispatchOperation : public Operation
{
public:
    template<typename... Values>
    explicit DispatchOperation(Call call, Values &&...values)
        : _call(std::in_place, std::move(call))
        , _values(std::in_place, std::forward<Values>(values)...)
    {}

protected:
    void main() override
    {
        std::apply(*_call, std::move(*_values));
        _values.reset();
        _call.reset();
    }

private:
    std::optional<Call> _call;
    std::optional<std::tuple<Stored...>> _values;
};

template<typename Call, typename... Stored, typename... Values>
void addDispatch(OperationQueue &queue, Call call, Values &&...values)
{
    queue.addOperation(std::make_shared<DispatchOperation<Call, Stored...>>(
        std::move(call), std::forward<Values>(values)...));
}

// The values must be exactly the arguments, each one storable as that argument.
template<typename... Params, typename... Values>
constexpr void checkArguments(std::type_identity<Values>...)
{
    static_assert(sizeof...(Params) == sizeof...(Values),
                  "pass exactly as many values as the method takes");
    static_assert((std::is_constructible_v<std::decay_t<Params>, Values &&> && ...),
                  "a value does not fit the method's argument");
}

// Calls receiver->method with the stored values, each passed as the method's parameter takes
// it (moved into a value or an rvalue reference, as an lvalue to an lvalue reference).
template<typename T, typename Method, typename... Params>
struct MemberCall
{
    std::shared_ptr<T> receiver;
    Method method;
    void operator()(std::decay_t<Params> &&...values) const
    {
        std::invoke(method, *receiver, std::forward<Params>(static_cast<Params &>(values))...);
    }
};

template<typename... Params>
struct FunctionCall
{
    void (*function)(Params...);
    void operator()(std::decay_t<Params> &&...values) const
    {
        function(std::forward<Params>(static_cast<Params &>(values))...);
    }
};

template<typename T, typename U, typename Method, typename... Params, typename... Values>
void performMember(std::shared_ptr<T> receiver, Method method, OperationQueue &queue,
                   Values &&...values)
{
    static_assert(std::is_base_of_v<U, T>, "the method is not one of the receiver's class");
    checkArguments<Params...>(std::type_identity<Values>{}...);
    Q_ASSERT(receiver);
    if (!receiver)
        return;
    addDispatch<MemberCall<T, Method, Params...>, std::decay_t<Params>...>(
        queue, MemberCall<T, Method, Params...>{std::move(receiver), method},
        std::forward<Values>(values)...);
}

} // namespace detail

// Queue dispatch: runs receiver->method(values...) as an operation on queue and returns at
// once; the method runs on a thread of the queue and hands back whatever it has to report
// itself. The values are exactly the method's arguments (none for a method without
// arguments), each copied (or moved) into the operation. The operation shares the receiver
// and owns the values until the method has returned, then releases both; an operation the
// queue drops unrun releases them too.
template<typename T, typename U, typename R, typename... Params, typename... Values>
void performSelector(std::shared_ptr<T> receiver, R (U::*method)(Params...), OperationQueue &queue,
                     Values &&...values)
{
    detail::performMember<T, U, decltype(method), Params...>(std::move(receiver), method, queue,
                                                             std::forward<Values>(values)...);
}

template<typename T, typename U, typename R, typename... Params, typename... Values>
void performSelector(std::shared_ptr<T> receiver, R (U::*method)(Params...) const,
                     OperationQueue &queue, Values &&...values)
{
    detail::performMember<T, U, decltype(method), Params...>(std::move(receiver), method, queue,
                                                             std::forward<Values>(values)...);
}

// The same for a function of no receiver (a class's static member function): it runs with
// the values as its arguments on a thread of queue, and the operation owns the values until it
// has returned. A caller whose object is not shared (a QObject its parent owns) passes what
// the work needs as values, the object itself as a QPointer to reach it on the main thread.
template<typename... Params, typename... Values>
void performSelector(void (*function)(Params...), OperationQueue &queue, Values &&...values)
{
    detail::checkArguments<Params...>(std::type_identity<Values>{}...);
    Q_ASSERT(function);
    if (!function)
        return;
    detail::addDispatch<detail::FunctionCall<Params...>, std::decay_t<Params>...>(
        queue, detail::FunctionCall<Params...>{function}, std::forward<Values>(values)...);
}

} // namespace zv
