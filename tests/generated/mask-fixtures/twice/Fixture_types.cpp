// Compiler output printing the password in two places: the mask step must refuse it.
void A::printTo(std::ostream& out) const {
  out << ", " << "password="; (__isset.password ? (out << to_string(password)) : (out << "<null>"));
}
void B::printTo(std::ostream& out) const {
  out << ", " << "password="; (__isset.password ? (out << to_string(password)) : (out << "<null>"));
  out << ", " << "secret=" << to_string(secret);
}
