// Compiler output whose printers changed form: the mask step must refuse it.
void THandleIdentifier::printTo(std::ostream& out) const {
  out << "secret=" << secret;
}
