// Keeps the library non-empty until its routines are added.
namespace quorvan {}
