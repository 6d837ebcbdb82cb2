"""The layer rule of the seams (scripts/check-seam-layers).

A seam stands for a call into a service not built yet or lying above its
caller, so no seam may be filled with a function of a target below one that
calls it: that call would be a plain call down. The callers are the library
targets below the front door (layer 4); the front door reaches the library
only through the seams, and the wiring and what lies beside the library are
no callers. Findings a later change cuts are listed with their reason in the
allow-list; an allowed finding that no longer occurs is a finding too."""
from layers import layer_key

FRONT_DOOR = (4,)


def findings(providers_of: dict, called: dict, layers: dict) -> list:
    """One line per seam and caller where the seam's provider lies below the
    caller. A fill that names several targets' functions (a helper that
    finds the board besides the service itself) is provided by the highest
    of them; a provider or caller without a layer counts as above
    everything."""
    found = []
    for seam in sorted(providers_of):
        if not providers_of[seam] <= set(layers):
            continue
        provider = max(sorted(providers_of[seam]), key=lambda name: layer_key(layers[name]))
        callers = sorted(name for name, seams in called.items() if seam in seams and name in layers
                         and layer_key(layers[name]) < FRONT_DOOR)
        for caller in callers:
            if layer_key(layers[provider]) < layer_key(layers[caller]):
                found.append(f"{seam}: provided by {provider} (layer {layers[provider]}) below its caller "
                             f"{caller} (layer {layers[caller]})")
    return found


def check(providers_of: dict, called: dict, layers: dict, allowed: dict) -> list:
    """The findings not allowed, and the allowed ones that no longer occur."""
    found = findings(providers_of, called, layers)
    failures = [line for line in found if line not in allowed]
    failures += [f"allowed but no longer found (remove it from the allow-list): {line}"
                 for line in sorted(set(allowed) - set(found))]
    return failures
