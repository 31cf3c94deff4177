// The quantifier domain of one variable as the parser reads it: the kind of
// quantifier and the values with their probabilities.
#ifndef OSPREL_PARSER_QUANT_DOMAIN_H
#define OSPREL_PARSER_QUANT_DOMAIN_H

#include <vector>

#include "tovi_prob_types.h"

namespace tovi_frontend {

class parser_quant_domain {
 public:
  parser_quant_domain()
      : initialized_(false), existential_(false), universal_(false), random_(false) {}

  bool was_initialized() const { return initialized_; }
  bool is_existential() const { return existential_; }
  bool is_universal() const { return universal_; }
  bool is_random() const { return random_; }
  // No flag set and no value: the domain of an unquantified variable.
  bool is_empty() const {
    return !initialized_ && !existential_ && !universal_ && !random_ && values_.empty();
  }

  void set_initialized() { initialized_ = true; }
  // Setting one kind clears the other two.
  void set_existential() { existential_ = true; universal_ = false; random_ = false; }
  void set_universal() { existential_ = false; universal_ = true; random_ = false; }
  void set_random() { existential_ = false; universal_ = false; random_ = true; }

  // Appends the value unless the domain already holds the same value or its
  // probability interval is reversed; tells whether it was added.
  bool add_value(const quant_value& value) {
    if (value._prob_iv._prob_low > value._prob_iv._prob_up) return false;
    for (const quant_value& v : values_) {
      if (v._val == value._val) return false;
    }
    values_.push_back(value);
    return true;
  }

  const std::vector<quant_value>& get_values() const { return values_; }

  // Back to the empty domain: no flag, no value.
  void clear() {
    initialized_ = existential_ = universal_ = random_ = false;
    std::vector<quant_value>().swap(values_);
  }

 private:
  bool initialized_;
  bool existential_;
  bool universal_;
  bool random_;
  std::vector<quant_value> values_;
};

}  // namespace tovi_frontend

#endif
