/*
 * Registers the fuzz types during static initialization, with Heal and Sequence tied to Effect as
 * their base, and makes Strict throw when _positive is zero or less.
 */
#include "FuzzTypes.h"

#include <stdexcept>

namespace FuzzTypes {
namespace {
const auto kItem = RegisterType<Item>();
const auto kHeal = RegisterType<Heal>().Base<Effect>();
const auto kSequence = RegisterType<Sequence>().Base<Effect>();
const auto kEntry = RegisterType<Entry>();
const auto kRecord = RegisterType<Record>();
const auto kHolder = RegisterType<Holder>();
const auto kStrict = RegisterType<Strict>();
}  // namespace

void Strict::OnValidate() {
    if (_positive <= 0) throw std::invalid_argument("_positive must be above 0");
}

}  // namespace FuzzTypes
