#pragma once

#include "fundor/JString.h"

// A value travelling over a link: a wrapper on the receiver's own storage,
// which the sender's access() writes through the wrapper's conversion.
class JDataType {
public:
    virtual ~JDataType() = default;
    // JIntegerData::id, JRealData::id or JStringData::id: the kind of the
    // value (the contract says "type", the host's word is "kind").
    virtual int type() const = 0;
};

class JIntegerData : public JDataType {
public:
    static constexpr int id = 1;
    explicit JIntegerData(int& value) : value_(value) {}
    int type() const override { return id; }
    operator int&() const { return value_; }

private:
    int& value_;
};

class JRealData : public JDataType {
public:
    static constexpr int id = 2;
    explicit JRealData(double& value) : value_(value) {}
    int type() const override { return id; }
    operator double&() const { return value_; }

private:
    double& value_;
};

class JStringData : public JDataType {
public:
    static constexpr int id = 3;
    explicit JStringData(JString& value) : value_(value) {}
    int type() const override { return id; }
    operator JString&() const { return value_; }

private:
    JString& value_;
};

// Hands a value to a receiver's wrapper in an access(): writes it through the
// wrapper when the wrapper is of the value's kind and gives true; a wrapper
// of another kind has no storage for it, and is left alone (false).
inline bool handOut(const JDataType& data, int value) {
    if (data.type() != JIntegerData::id) return false;
    static_cast<int&>(static_cast<const JIntegerData&>(data)) = value;
    return true;
}

inline bool handOut(const JDataType& data, double value) {
    if (data.type() != JRealData::id) return false;
    static_cast<double&>(static_cast<const JRealData&>(data)) = value;
    return true;
}

inline bool handOut(const JDataType& data, const JString& value) {
    if (data.type() != JStringData::id) return false;
    static_cast<JString&>(static_cast<const JStringData&>(data)) = value;
    return true;
}

// The wrapper of each kind of value: JDataOf<int>::Data is JIntegerData.
template <typename Value>
struct JDataOf;
template <>
struct JDataOf<int> {
    using Data = JIntegerData;
};
template <>
struct JDataOf<double> {
    using Data = JRealData;
};
template <>
struct JDataOf<JString> {
    using Data = JStringData;
};
