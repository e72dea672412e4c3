/*
 * Declares another constant for the text "play:", which FixtureActions.h also names.
 */
#pragma once

inline constexpr zv::ActionName playAgain{"play:"};
