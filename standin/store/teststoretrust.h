#pragma once

// Makes this process's default TLS configuration trust the test store's authority, as a test does
// before it talks to a TestStore; the product itself has no such switch.
namespace teststore {

bool trustAuthority();

} // namespace teststore
