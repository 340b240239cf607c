#!/usr/bin/python3
"""An independent SOAP peer for the interoperability test of the web-service bindings.

Serves, on 127.0.0.1 and a port of the system's choosing, the service descriptions in this
directory through zeep's schema engine: every request is looked up by its SOAP action, read
with the operation's schema, compared value by value with what the scenario expects, and
answered with the scenario's values written by the same engine. A request that differs is
answered with a SOAP Fault naming every difference. The body element of each request is saved
as a document of its own (<out>/<path>.<operation>.xml) for schema validation.

zeep reads rpc/encoded requests but cannot write an encoded answer (it drops the array's item
elements and types), so the postal-code service answers with the encoded envelope the scenario
gives as it stands.

Usage: soap_peer.py <out-dir>. Prints "PORT <n>" once listening; exits when stdin closes.
"""
import copy
import datetime
import decimal
import http.server
import os
import sys
import threading

sys.dont_write_bytecode = True  # nothing written into the source tree

from lxml import etree
import zeep
from zeep.xsd.context import XmlParserContext

import scenarios
from scenarios import ABSENT, NIL

HERE = os.path.dirname(os.path.abspath(__file__))
SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
# The reader of our peers: no network, no entities, no DTD.
PARSER = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False, huge_tree=False)


class LocalTransport(zeep.Transport):
    """Loads the descriptions from this directory only: nothing is fetched from the network."""

    # zeep imports the SOAP encoding schema by its namespace URI wherever a type refers to it.
    LOCAL = {"http://schemas.xmlsoap.org/soap/encoding/": os.path.join(HERE, "cep", "soap-encoding.xsd")}

    def load(self, url):
        url = self.LOCAL.get(url, url)
        if "://" in url and not url.startswith("file://"):
            raise IOError("refusing to fetch %s" % url)
        return super().load(url)


class Service:
    """One port of a service description: its operations by SOAP action."""

    def __init__(self, client, binding_name):
        self.client = client
        binding = client.wsdl.bindings[binding_name]
        self.by_action = {op.soapaction: op for op in binding._operations.values()}
        self.tns = etree.QName(binding_name).namespace
        self.rpc = any(op.style == "rpc" for op in binding._operations.values())

    def element(self, name):
        return self.client.get_element(etree.QName(self.tns, name).text)


# Service path -> (description, binding).
PORTS = {
    "/ICTe": ("tms/TMS.wsdl", "{http://tempuri.org/}ICTeSoap"),
    "/IMDFe": ("tms/TMS.wsdl", "{http://tempuri.org/}IMDFeSoap"),
    "/INFe": ("tms/TMS.wsdl", "{http://tempuri.org/}INFeSoap"),
    "/ICargas": ("tms/TMS.wsdl", "{http://tempuri.org/}ICargasSoap"),
    "/Ravex": ("ravex/Service.wsdl", "{http://www.ravex.com.br/sivirafull/Service.asmx}SiviraFullWebServiceSoap"),
    "/SafeTrace": ("safetrace/LeitorCarnesWS.wsdl", "{http://ws.safetrace.com.br/}LeitorCarnesWSSoap"),
    "/Cep": ("cep/ISDMCep.wsdl", "{urn:U_SDM-ISDMCep}ISDMCepbinding"),
}


def load_services():
    clients = {}
    services = {}
    for path, (wsdl, binding) in PORTS.items():
        if wsdl not in clients:
            clients[wsdl] = zeep.Client(os.path.join(HERE, wsdl), transport=LocalTransport())
        services[path] = Service(clients[wsdl], binding)
    return services


# ------------------------------------------------------------------ comparison

def local(el):
    return etree.QName(el).localname


def is_nil(el):
    return el.get("{%s}nil" % XSI) in ("true", "1")


def empty(value):
    """zeep reads a nil element of a complex type as an object whose members are all empty."""
    if value is None:
        return True
    if isinstance(value, list):
        return not value
    if hasattr(value, "__values__"):
        return all(empty(v) for v in value.__values__.values())
    return False


def compare(expected, got, el, path, errors):
    """Compares the value zeep read (got) and its element (el) with the expectation."""
    if isinstance(expected, dict):
        kids = {}
        for child in el:
            if isinstance(child.tag, str):
                kids.setdefault(local(child), []).append(child)
        for name in kids:
            if name not in expected:
                errors.append("%s/%s: element not expected" % (path, name))
        for name, want in expected.items():
            found = kids.get(name, [])
            sub = None if got is None else got[name]
            where = "%s/%s" % (path, name)
            if want is ABSENT:
                if found:
                    errors.append("%s: present, expected absent" % where)
            elif want is NIL:
                if len(found) != 1 or not is_nil(found[0]) or not empty(sub):
                    errors.append("%s: expected one nil element, found %d (nil=%s)"
                                  % (where, len(found), [is_nil(f) for f in found]))
            elif isinstance(want, list):
                sub = sub or []
                if len(found) != len(want) or len(sub) != len(want):
                    errors.append("%s: %d items, expected %d" % (where, len(found), len(want)))
                    continue
                for i, (w, g, f) in enumerate(zip(want, sub, found)):
                    if w is NIL:
                        if not is_nil(f) or not empty(g):
                            errors.append("%s[%d]: expected nil" % (where, i))
                    else:
                        compare(w, g, f, "%s[%d]" % (where, i), errors)
            elif len(found) != 1:
                errors.append("%s: %d elements, expected one" % (where, len(found)))
            else:
                compare(want, sub, found[0], where, errors)
        return
    if is_nil(el):
        errors.append("%s: nil, expected %r" % (path, expected))
        return
    if expected == "" and got is None and not len(el) and not el.text:
        return  # zeep reads an empty text as None; the element itself is there, empty and not nil
    if type(got) is not type(expected):
        errors.append("%s: %r (%s), expected %r (%s)" % (path, got, type(got).__name__, expected, type(expected).__name__))
    elif isinstance(expected, decimal.Decimal):
        # Exact: the same digits, trailing zeros included.
        if got.as_tuple() != expected.as_tuple():
            errors.append("%s: %s, expected %s" % (path, got, expected))
    elif isinstance(expected, datetime.datetime):
        # Same instant and the same zone offset.
        if got != expected or got.utcoffset() != expected.utcoffset():
            errors.append("%s: %s, expected %s" % (path, got.isoformat(), expected.isoformat()))
    elif got != expected:
        errors.append("%s: %r, expected %r" % (path, got, expected))


# ------------------------------------------------------------------ server

def standalone(el):
    """The element as a document of its own, with every namespace in scope declared on it
    (xsi:type values name their types through prefixes declared further up)."""
    root = etree.Element(el.tag, attrib=dict(el.attrib), nsmap=el.nsmap)
    root.text = el.text
    for child in el:
        root.append(copy.deepcopy(child))
    return etree.tostring(root, xml_declaration=True, encoding="utf-8")


def envelope(body_child):
    env = etree.Element(etree.QName(SOAP_ENV, "Envelope"), nsmap={"s": SOAP_ENV})
    body = etree.SubElement(env, etree.QName(SOAP_ENV, "Body"))
    body.append(body_child)
    return etree.tostring(env, xml_declaration=True, encoding="utf-8")


def fault(text):
    f = etree.Element(etree.QName(SOAP_ENV, "Fault"))
    etree.SubElement(f, "faultcode").text = "s:Client"
    etree.SubElement(f, "faultstring").text = text
    return envelope(f)


class Handler(http.server.BaseHTTPRequestHandler):
    services = {}
    out_dir = "."

    def log_message(self, fmt, *args):
        pass

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        try:
            status, body = self.handle_call()
        except Exception as e:  # the test reads the reason in the Fault
            status, body = 500, fault("peer error: %s: %s" % (type(e).__name__, e))
        self.answer(status, body)

    def handle_call(self):
        length = int(self.headers.get("Content-Length", "0"))
        request = self.rfile.read(length)
        service = self.services.get(self.path)
        if service is None:
            return 404, fault("no service at %s" % self.path)
        action = self.headers.get("SOAPAction")
        if action is None:
            return 500, fault("request without a SOAPAction header")
        op = service.by_action.get(action.strip('"'))
        if op is None:
            return 500, fault("unknown SOAP action %s" % action)
        env = etree.fromstring(request, PARSER)
        body = env.find("{%s}Body" % SOAP_ENV)
        if env.tag != "{%s}Envelope" % SOAP_ENV or body is None or len(body) != 1:
            return 500, fault("not a SOAP 1.1 envelope with one body element")
        call = body[0]
        with open(os.path.join(self.out_dir, "%s.%s.xml" % (self.path.strip("/"), op.name)), "wb") as f:
            f.write(standalone(call))

        scenario = scenarios.SCENARIOS[(self.path, op.name)]
        expected_tag = etree.QName(service.tns, op.name).text
        if call.tag != expected_tag:
            return 500, fault("body element %s, expected %s" % (call.tag, expected_tag))
        if service.rpc:
            value = op.input.deserialize(env)
        else:
            value = service.element(op.name).parse(call, service.client.wsdl.types,
                                                   context=XmlParserContext(settings=service.client.settings))
        errors = []
        compare(scenario["request"], value, call, op.name, errors)
        if errors:
            return 500, fault("; ".join(errors))

        if "raw_response" in scenario:
            return 200, scenario["raw_response"].encode("utf-8")
        response_element = service.element(op.name + "Response")
        holder = etree.Element("holder")
        response_element.render(holder, response_element(**scenario["response"]))
        return 200, envelope(holder[0])


def main():
    Handler.out_dir = sys.argv[1]
    Handler.services = load_services()
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)

    def watch_parent():
        # The test holds our stdin: when it closes (test ended or died), stop.
        sys.stdin.buffer.read()
        os._exit(0)

    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=watch_parent, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
