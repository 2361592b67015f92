"""The end-to-end tests' tooling, which the bench shares: their X session, probe server, program
under test and process bookkeeping (tests/e2e/support). Imported before it, this module makes that
package importable by the name the tests give it, `support`; every bench script reaches the
tooling this one way."""

import os
import sys

E2E = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e")
if E2E not in sys.path:
    sys.path.insert(0, E2E)
