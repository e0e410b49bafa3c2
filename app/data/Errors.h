#pragma once

#include <QString>
#include <stdexcept>
#include <string>

// Base of the program's own errors. The message is kept as UTF-8 in what(); message() gives
// it back as text.
class AppError : public std::runtime_error {
  public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit AppError(const std::string& message) : std::runtime_error(message) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A row or value that breaks the rules of its table (names each failing column).
class InvalidDataError : public AppError {
    using AppError::AppError;
};

// An operation called in a state that does not allow it.
class StateError : public AppError {
    using AppError::AppError;
};

// A value of the wrong kind (a null where a value is needed, text where a number is needed).
class TypeError : public AppError {
    using AppError::AppError;
};

// A number outside the range its field can hold.
class RangeError : public AppError {
    using AppError::AppError;
};

// An enumeration index outside the declared values.
class IndexError : public AppError {
    using AppError::AppError;
};

// The opening of the file was held before its first write (the create or upgrade step): the
// file waits for a choice of the user. A later request tries the opening again.
class OpeningHeldError : public AppError {
    using AppError::AppError;
};

// A text that does not parse.
class FormatError : public AppError {
    using AppError::AppError;
};
