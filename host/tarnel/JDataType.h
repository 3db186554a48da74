#pragma once

#include "fundor/JString.h"

// A value travelling over a link: a wrapper on the receiver's own storage,
// which the sender's access() writes through the wrapper's conversion.
class JDataType {
public:
    virtual ~JDataType() = default;
    // JIntegerData::id, JRealData::id or JStringData::id.
    virtual int type() const = 0;
};

class JIntegerData : public JDataType {
public:
    static const int id = 1;
    explicit JIntegerData(int& value) : value_(value) {}
    int type() const override { return id; }
    operator int&() const { return value_; }

private:
    int& value_;
};

class JRealData : public JDataType {
public:
    static const int id = 2;
    explicit JRealData(double& value) : value_(value) {}
    int type() const override { return id; }
    operator double&() const { return value_; }

private:
    double& value_;
};

class JStringData : public JDataType {
public:
    static const int id = 3;
    explicit JStringData(JString& value) : value_(value) {}
    int type() const override { return id; }
    operator JString&() const { return value_; }

private:
    JString& value_;
};
