#pragma once

#include "foundation/Operation.h"
#include "foundation/OperationQueue.h"

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zv {

namespace detail {

// The operation that queue dispatch adds: it owns the receiver and the values until the
// method has returned (or until it is dropped unrun) and then lets go of them at once.
template<typename T, typename Method, typename... Params>
class DispatchOperation : public Operation
{
public:
    template<typename... Values>
    DispatchOperation(std::shared_ptr<T> receiver, Method method, Values &&...values)
        : _receiver(std::move(receiver))
        , _method(method)
        , _arguments(std::in_place, std::forward<Values>(values)...)
    {}

protected:
    void main() override
    {
        std::apply(
            [this](auto &...args) {
                std::invoke(_method, *_receiver, std::forward<Params>(args)...);
            },
            *_arguments);
        _arguments.reset();
        _receiver.reset();
    }

private:
    std::shared_ptr<T> _receiver;
    Method _method;
    std::optional<std::tuple<std::decay_t<Params>...>> _arguments;
};

// The values must be exactly the method's arguments, each one storable as that argument.
template<typename T, typename U, typename... Params, typename... Values>
constexpr void checkArguments(std::type_identity<Values>...)
{
    static_assert(std::is_base_of_v<U, T>, "the method is not one of the receiver's class");
    static_assert(sizeof...(Params) == sizeof...(Values),
                  "pass exactly as many values as the method takes");
    static_assert((std::is_constructible_v<std::decay_t<Params>, Values &&> && ...),
                  "a value does not fit the method's argument");
}

template<typename T, typename Method, typename... Params, typename... Values>
void performOnQueue(std::shared_ptr<T> receiver, Method method, OperationQueue &queue,
                    Values &&...values)
{
    Q_ASSERT(receiver);
    if (!receiver)
        return;
    queue.addOperation(std::make_shared<DispatchOperation<T, Method, Params...>>(
        std::move(receiver), method, std::forward<Values>(values)...));
}

} // namespace detail

// Runs receiver->method(values...) as an operation on queue and returns at once; the
// method runs on a thread of the queue and reports whatever it has to report itself.
// The values are exactly the method's arguments (none for a method without arguments);
// each is copied into the operation. The receiver is kept alive until the method has
// returned.
template<typename T, typename U, typename R, typename... Params, typename... Values>
void performSelector(std::shared_ptr<T> receiver, R (U::*method)(Params...), OperationQueue &queue,
                     Values &&...values)
{
    detail::checkArguments<T, U, Params...>(std::type_identity<Values>{}...);
    detail::performOnQueue<T, decltype(method), Params...>(std::move(receiver), method, queue,
                                                           std::forward<Values>(values)...);
}

template<typename T, typename U, typename R, typename... Params, typename... Values>
void performSelector(std::shared_ptr<T> receiver, R (U::*method)(Params...) const,
                     OperationQueue &queue, Values &&...values)
{
    detail::checkArguments<T, U, Params...>(std::type_identity<Values>{}...);
    detail::performOnQueue<T, decltype(method), Params...>(std::move(receiver), method, queue,
                                                           std::forward<Values>(values)...);
}

} // namespace zv
