// The one QApplication a Qt test binary needs, made before its first test and gone after its last.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

namespace orvane::test {

class QtTestApplication : public ::testing::Environment {
  public:
    // `name` must outlive the test run (a string literal does).
    explicit QtTestApplication(const char* name) : name_(name) {}
    void SetUp() override {
        argv_[0] = const_cast<char*>(name_);
        application_ = new QApplication(argc_, argv_);
    }
    void TearDown() override { delete application_; }

  private:
    const char* name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    QApplication* application_ = nullptr;
};

}  // namespace orvane::test
